"""The table window from outside: logs on to Chinook and the DB2 test server, opens
"Import From Table", picks Invoice, creates its DB2 table from the create-table dialog,
imports, saves the session, runs that session from the command line into a second
table, and compares the two tables' rows with each other and with Chinook. Started by
run.sh inside its own display and session bus; reads the database only through psql."""

import os
import shutil
import sqlite3
import subprocess
import tempfile

from a11y import (TIMEOUT, act, chinook_file, click, close_message, exit_program, fail, find, labelled,
                  log_on, menu_item, pyatspi, screenshot, set_text, showing, start_program, text_of, wait_for, walk)

SUFFIX = str(os.getpid())
# Mixed case: the test server shows an all-lower-case name as DB2 shows an unquoted one.
TABLE = "Invoice_" + SUFFIX
SECOND = "Invoice_cli_" + SUFFIX


def psql(sql):
    env = dict(os.environ, PGPASSWORD=os.environ["FERROVAN_TEST_DB2_PASSWORD"])
    run = subprocess.run(["psql", "-X", "-q", "-At", "-F", "|", "-v", "ON_ERROR_STOP=1",
                          "-U", os.environ["FERROVAN_TEST_DB2_USER"], "-c", sql],
                         env=env, capture_output=True, text=True)
    if run.returncode != 0:
        fail("psql: " + run.stderr)
    return run.stdout.splitlines()


def ferrovan(*args):
    """The program's command line, as a scheduler runs it: no display."""
    logon = ["sqlite_database=" + chinook_file(),
             "db2_username=" + os.environ["FERROVAN_TEST_DB2_USER"],
             "db2_password=" + os.environ["FERROVAN_TEST_DB2_PASSWORD"],
             "db2_server=" + os.environ["FERROVAN_TEST_DB2_DATABASE"],
             "db2_protocol=TCPIP", "db2_hostname=" + os.environ["FERROVAN_TEST_DB2_HOST"],
             "db2_port=" + os.environ["FERROVAN_TEST_DB2_PORT"]]
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    run = subprocess.run([os.environ["FERROVAN_DESKTOP_BINARY"], *logon, *args], env=env, capture_output=True,
                         text=True, timeout=TIMEOUT * 4)
    if run.returncode != 0:
        fail("ferrovan %s ended with %d: %s%s" % (" ".join(args), run.returncode, run.stdout, run.stderr))


def choose(combo, item):
    """Picks item from a drop-down list the way a pointer does."""
    act(combo, "Press")
    entry = wait_for("the list item %r" % item, lambda: next(
        (a for a in walk(combo) if a.getRole() == pyatspi.ROLE_LIST_ITEM and a.name == item and showing(a)), None))
    x, y, w, h = entry.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)
    wait_for("%r chosen" % item, lambda: combo.name == item)


def log_text(window):
    memo = next((a for a in walk(window) if a.getRole() == pyatspi.ROLE_TEXT and a.name == "Log"), None)
    return text_of(memo) if memo is not None else ""


def rows(table):
    return psql('select "InvoiceId", "CustomerId", "InvoiceDate", "BillingCity", "Total" from "%s" order by 1'
                % table)


def main():
    work = tempfile.mkdtemp(prefix="ferrovan-table-")
    program, app = start_program()
    try:
        frame = log_on(app, chinook_file())
        act(menu_item(frame, "Import From Table"), "Press", "Click", "Toggle")
        wait_for("the tab \"Import From Table\"", lambda: find(frame, pyatspi.ROLE_PAGE_TAB, "Import From Table"))
        window = frame
        source = wait_for("the source \"Table\" list", lambda: labelled(window, pyatspi.ROLE_COMBO_BOX, "Table"))
        choose(source, "Invoice")

        # The destination table, created from the dialog under a fresh name.
        click(wait_for("\"Create New Table\"", lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Create New Table")))
        dialog = wait_for("the window \"Create Table\"", lambda: find(app, pyatspi.ROLE_DIALOG, "Create Table"))
        name_box = wait_for("the \"Table Name\" box", lambda: labelled(dialog, pyatspi.ROLE_TEXT, "Table Name"))
        if text_of(name_box) != "Invoice":
            fail("the proposed table name is %r" % text_of(name_box))
        set_text(name_box, TABLE)
        act(find(dialog, pyatspi.ROLE_PAGE_TAB, "Sql"), "Press")
        editor = wait_for("the \"Sql\" editor", lambda: labelled(dialog, pyatspi.ROLE_TEXT, "Sql"))
        ddl = wait_for("the statement of the new name", lambda: TABLE in text_of(editor) and text_of(editor))
        screenshot("create-table-sql.png", dialog)
        click(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        close_message(app, "Table created.")
        wait_for("the dialog to close", lambda: not find(app, pyatspi.ROLE_DIALOG, "Create Table"))
        wait_for("the new table chosen", lambda: find(window, pyatspi.ROLE_COMBO_BOX, TABLE))

        grid = wait_for("the field grid", lambda: find(window, pyatspi.ROLE_TABLE, "Fields"))
        screenshot("table-window-before-import.png", frame)
        screenshot("table-field-grid-date-format.png", grid)

        load = next(a for a in walk(window) if a.name == "4. Load Data" and showing(a))
        click(find(load, pyatspi.ROLE_PUSH_BUTTON, "Import"))
        wait_for("the end of the import", lambda: "End Convert" in log_text(window), timeout=TIMEOUT * 4)
        log = log_text(window)
        if "Total Convert Records: 412" not in log:
            fail("the import log says: " + log)
        act(find(window, pyatspi.ROLE_PAGE_TAB, "Log"), "Press")
        screenshot("table-window-after-import.png", frame)
        imported = rows(TABLE)
        if len(imported) != 412:
            fail("%d rows in %s" % (len(imported), TABLE))

        # The session, saved through the Save Session window.
        session = os.path.join(work, "invoice.uld")
        click(find(window, pyatspi.ROLE_PUSH_BUTTON, "Save Session"))
        saver = wait_for("the window \"Save Session\"", lambda: find(app, pyatspi.ROLE_DIALOG, "Save Session"))
        set_text(labelled(saver, pyatspi.ROLE_TEXT, "Session File"), session)
        click(find(saver, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        wait_for("the session file", lambda: os.path.isfile(session))

        # The same session from the command line, into a second table made by the same statement.
        create = os.path.join(work, "create.sql")
        with open(create, "w") as f:
            # The names of the table's indexes and constraints carry its name too.
            f.write(ddl.replace(TABLE, SECOND))
        ferrovan("dest_sql=" + create)
        copy = os.path.join(work, "invoice-cli.uld")
        with open(session) as f:
            text = f.read()
        if ("DestTable=" + TABLE) not in text:
            fail("the session names no DestTable=%s:\n%s" % (TABLE, text))
        with open(copy, "w") as f:
            f.write(text.replace("DestTable=" + TABLE, "DestTable=" + SECOND))
        ferrovan("session=" + copy, "logfile=" + os.path.join(work, "cli.log"))
        again = rows(SECOND)
        if again != imported:
            fail("the command line's rows differ from the window's: %s ... against %s ..." % (again[:3], imported[:3]))
        with sqlite3.connect(chinook_file()) as chinook:
            expected = ["%d|%d|%s" % r for r in chinook.execute(
                "select InvoiceId, CustomerId, BillingCity from Invoice order by 1")]
        got = psql('select "InvoiceId", "CustomerId", "BillingCity" from "%s" order by 1' % TABLE)
        if got != expected:
            fail("the DB2 rows differ from Chinook's: %s ... against %s ..." % (got[:3], expected[:3]))
        print("%d rows imported by the window and by its session from the command line" % len(imported))

        exit_program(program, frame)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        psql('drop table if exists "%s"; drop table if exists "%s"' % (TABLE, SECOND))
        shutil.rmtree(work, ignore_errors=True)


main()
