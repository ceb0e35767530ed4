"""Opens the table wizard from the real program's Wizard menu, as a screen reader user
would: its first page is named, Next without a table says what is missing and keeps the
page, Cancel closes the wizard, and the program then ends normally. Started by run.sh
inside its own display and session bus."""

from a11y import (act, chinook_file, exit_program, fail, find, labelled, log_on, menu_item, pyatspi, screenshot,
                  start_program, wait_for)


def main():
    program, app = start_program()
    try:
        frame = log_on(app, chinook_file())
        act(menu_item(frame, "Import From Table Wizard"), "Press", "Click", "Toggle")
        page = wait_for("the wizard's page \"Open a table\"", lambda: find(app, pyatspi.ROLE_DIALOG, "Open a table"))
        wait_for("the \"Table\" list", lambda: labelled(page, pyatspi.ROLE_COMBO_BOX, "Table"))
        screenshot("table-wizard-open.png", page)

        act(find(page, pyatspi.ROLE_PUSH_BUTTON, "Next >"), "Press")
        wait_for("\"choice or input table name\"", lambda: find(app, pyatspi.ROLE_LABEL, "choice or input table name"))
        box = wait_for("the message box", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        act(box, "Press")
        wait_for("the message box to close", lambda: not find(app, pyatspi.ROLE_LABEL, "choice or input table name"))
        if not find(app, pyatspi.ROLE_DIALOG, "Open a table"):
            fail("the first page closed after a refused Next")

        act(find(page, pyatspi.ROLE_PUSH_BUTTON, "Cancel"), "Press")
        wait_for("the wizard to close", lambda: not find(app, pyatspi.ROLE_DIALOG, "Open a table"))
        exit_program(program, frame)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


main()
