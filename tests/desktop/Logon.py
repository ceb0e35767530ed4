"""Logs on to the Chinook SQLite file and the DB2 test server through the real program's
windows, found over AT-SPI by their captions and labels only, and reads the main
window's caption. Started by run.sh inside its own display and session bus."""

import os
import subprocess

from a11y import (TIMEOUT, act, chinook_file, fail, find, labelled, pyatspi, screenshot, set_text,
                  showing, start_program, text_of, wait_for, walk)


def main():
    chinook = chinook_file()
    user = os.environ["FERROVAN_TEST_DB2_USER"]
    database = os.environ["FERROVAN_TEST_DB2_DATABASE"]
    password = os.environ["FERROVAN_TEST_DB2_PASSWORD"]

    program, app = start_program()
    try:
        logon = wait_for("the window \"Ferrovan Logon\"", lambda: find(app, pyatspi.ROLE_DIALOG, "Ferrovan Logon"))

        # Ok before either side is connected names the source.
        act(wait_for("the Ok button", lambda: find(logon, pyatspi.ROLE_PUSH_BUTTON, "Ok")), "Press")
        wait_for("\"Please log on to Sqlite\"", lambda: find(app, pyatspi.ROLE_LABEL, "Please log on to Sqlite"))
        box = wait_for("the message box", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        act(box, "Press")
        wait_for("the message box to close", lambda: not find(app, pyatspi.ROLE_LABEL, "Please log on to Sqlite"))

        # Sqlite page.
        file_box = wait_for("the \"Sqlite File\" box", lambda: labelled(logon, pyatspi.ROLE_TEXT, "Sqlite File"))
        set_text(file_box, chinook)
        wait_for("the file name in its box", lambda: text_of(file_box) == chinook)
        act(find(logon, pyatspi.ROLE_PUSH_BUTTON, "Connect"), "Press")
        wait_for("\"Connected.\" on the Sqlite page", lambda: find(logon, pyatspi.ROLE_LABEL, "Connected."))
        screenshot("logon-sqlite.png", logon)

        # DB2 page.
        act(wait_for("the tab \"DB2\"", lambda: find(logon, pyatspi.ROLE_PAGE_TAB, "DB2")), "Press")
        user_box = wait_for("the \"Username\" box", lambda: labelled(logon, pyatspi.ROLE_TEXT, "Username"))
        set_text(user_box, user)
        set_text(labelled(logon, pyatspi.ROLE_PASSWORD_TEXT, "Password") or
                 labelled(logon, pyatspi.ROLE_TEXT, "Password"), password)
        set_text(labelled(logon, pyatspi.ROLE_TEXT, "Database"), database)
        standard = wait_for("the protocol \"Standard\"", lambda: find(logon, pyatspi.ROLE_RADIO_BUTTON, "Standard"))
        act(standard, "Press", "Toggle")
        wait_for("host and port hidden", lambda: not labelled(logon, pyatspi.ROLE_TEXT, "Hostname"))
        act(find(logon, pyatspi.ROLE_PUSH_BUTTON, "Connect"), "Press")
        state = wait_for("the DB2 page's state", lambda: find(logon, pyatspi.ROLE_LABEL, "Connected.") or
                         find(logon, pyatspi.ROLE_LABEL, "Cannot Connect."))
        if state.name != "Connected.":
            report = [a.name for a in walk(app) if a.getRole() == pyatspi.ROLE_LABEL and showing(a)]
            fail("the DB2 logon failed: %s" % report)
        screenshot("logon-db2.png", logon)

        act(find(logon, pyatspi.ROLE_PUSH_BUTTON, "Ok"), "Press")
        frame = wait_for("the logged-on caption",
                         lambda: find(app, pyatspi.ROLE_FRAME, prefix="Ferrovan -- Sqlite: "))
        expected = "Ferrovan -- Sqlite: %s DB2: %s@%s" % (chinook, user, database)
        if frame.name != expected:
            fail("caption %r, expected %r" % (frame.name, expected))
        print("caption: " + frame.name)

        start = wait_for("the start window", lambda: find(app, pyatspi.ROLE_DIALOG, "Start a task - Ferrovan"))
        screenshot("main-start-window.png", frame)
        act(find(start, pyatspi.ROLE_PUSH_BUTTON, "Close"), "Press")
        wait_for("the start window to close", lambda: not find(app, pyatspi.ROLE_DIALOG, "Start a task - Ferrovan"))

        act(wait_for("the menu item \"Exit\"", lambda: next(
            (a for a in walk(frame) if a.getRole() == pyatspi.ROLE_MENU_ITEM and a.name == "Exit"), None)),
            "Press", "Click", "Toggle")
        try:
            code = program.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            fail("ferrovan did not end after Exit")
        if code != 0:
            fail("ferrovan ended with %d" % code)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


main()
