"""Imports the result of a query on the Chinook file into a new DB2 table through the real
program's "Import From Query" window, found over AT-SPI by its captions and labels only:
the table is made from the window's "Create New Table", which proposes one column per field
of the query. Reads the rows back from DB2 through the ODBC driver, saves the session and
runs it from the command line into a second table made by the same statement. Started by
run.sh inside its own display and session bus."""

import os
import sqlite3
import subprocess
import tempfile

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from a11y import (TIMEOUT, act, chinook_file, click, close_message, fail, find, labelled, log_on, menu_item,
                  pyatspi, screenshot, set_text, showing, start_program, text_of, wait_for, walk)

QUERY = "select * from Artist where ArtistId < 100"


def odbc_rows(sql):
    """The rows of sql on the DB2 test server, through the DB2 driver name as the program
    reaches it; each row a tuple of its texts."""
    connection = "DRIVER={IBM DB2 ODBC DRIVER};DATABASE=%s;UID=%s;PWD={%s}" % (
        os.environ["FERROVAN_TEST_DB2_DATABASE"], os.environ["FERROVAN_TEST_DB2_USER"],
        os.environ["FERROVAN_TEST_DB2_PASSWORD"])
    result = subprocess.run(["isql", "-k", connection, "-b", "-d\t", "-x0x09"], input=sql + "\n",
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0 or "[ISQL]ERROR" in result.stdout:
        fail("isql: %s %s" % (result.stdout, result.stderr))
    return [tuple(line.split("\t")) for line in result.stdout.splitlines() if line.strip()]


def run_program(folder, action):
    """Runs the program's command line with the Chinook file, the DB2 test server and action."""
    args = [os.environ["FERROVAN_DESKTOP_BINARY"], "sqlite_database=" + chinook_file(),
            "db2_username=" + os.environ["FERROVAN_TEST_DB2_USER"],
            "db2_password=" + os.environ["FERROVAN_TEST_DB2_PASSWORD"],
            "db2_server=" + os.environ["FERROVAN_TEST_DB2_DATABASE"], "db2_protocol=TCPIP",
            "db2_hostname=" + os.environ["FERROVAN_TEST_DB2_HOST"], "db2_port=" + os.environ["FERROVAN_TEST_DB2_PORT"],
            action, "logfile=" + os.path.join(folder, "run.log")]
    result = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        fail("%s ended with %d: %s %s" % (action, result.returncode, result.stdout, result.stderr))


def run_dest_sql(folder, sql):
    """Runs sql on DB2 through the program's own command line."""
    script = os.path.join(folder, "create.sql")
    with open(script, "w") as f:
        f.write(sql)
    run_program(folder, "dest_sql=" + script)


def choose_item(app, combo, name):
    """Opens a combo's list and clicks the item of that name."""
    act(combo, "Press")
    item = wait_for("the list item \"%s\"" % name, lambda: next(
        (a for a in walk(app) if a.getRole() == pyatspi.ROLE_LIST_ITEM and a.name == name and showing(a)), None))
    x, y, w, h = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)
    wait_for("\"%s\" chosen" % name, lambda: combo.name == name)


def pressable(root, name):
    """The push button of that caption that can be pressed (the tool bar's drop-down
    "Import" only opens its menu)."""
    for acc in walk(root):
        if acc.getRole() != pyatspi.ROLE_PUSH_BUTTON or acc.name != name or not showing(acc):
            continue
        action = acc.queryAction()
        if any(action.getName(i).lower() == "press" for i in range(action.nActions)):
            return acc
    return None


def act_opening_modal(item):
    """Triggers a menu item whose action runs a modal window: the program answers the
    call only once that window is closed, so the call is left to time out."""
    Atspi.set_timeout(2000, 15000)
    try:
        act(item, "Press", "Click", "Toggle")
    except GLib.GError:
        pass
    finally:
        Atspi.set_timeout(-1, 15000)


def table_rows(table):
    t = table.queryTable()
    return t.nRows


def main():
    # Mixed case: the test server shows an all-lower-case name as DB2 shows an unquoted one.
    table = "QI_Artist_%d" % os.getpid()
    second = "QI_Artist_cli_%d" % os.getpid()
    work = tempfile.mkdtemp(prefix="query-import-")

    program, app = start_program()
    try:
        frame = log_on(app, chinook_file())
        act(menu_item(frame, "Import From Query"), "Press", "Click", "Toggle")
        editor = wait_for("the \"Query\" editor", lambda: labelled(frame, pyatspi.ROLE_TEXT, "Query"))
        set_text(editor, QUERY)
        wait_for("the query in its editor", lambda: text_of(editor) == QUERY)
        act(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Get Fields"), "Press")
        fields = wait_for("the fields grid", lambda: find(frame, pyatspi.ROLE_TABLE, "Fields"))
        wait_for("two fields in the grid", lambda: table_rows(fields) == 2)

        # The new table, proposed from the query's fields under the name "Data".
        click(wait_for("\"Create New Table\"", lambda: find(frame, pyatspi.ROLE_PUSH_BUTTON, "Create New Table")))
        dialog = wait_for("the window \"Create Table\"", lambda: find(app, pyatspi.ROLE_DIALOG, "Create Table"))
        name_box = wait_for("the \"Table Name\" box", lambda: labelled(dialog, pyatspi.ROLE_TEXT, "Table Name"))
        if text_of(name_box) != "Data":
            fail("the proposed table name is %r" % text_of(name_box))
        columns = wait_for("the proposed columns", lambda: find(dialog, pyatspi.ROLE_TABLE))
        proposed = [columns.queryTable().getAccessibleAt(r, 0).name for r in range(columns.queryTable().nRows)]
        if proposed != ["ArtistId", "Name"]:
            fail("the proposed columns are %r" % proposed)
        set_text(name_box, table)
        act(find(dialog, pyatspi.ROLE_PAGE_TAB, "Sql"), "Press")
        sql_box = wait_for("the \"Sql\" editor", lambda: labelled(dialog, pyatspi.ROLE_TEXT, "Sql"))
        ddl = wait_for("the statement of the new name", lambda: table in text_of(sql_box) and text_of(sql_box))
        click(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        close_message(app, "Table created.")
        wait_for("the dialog to close", lambda: not find(app, pyatspi.ROLE_DIALOG, "Create Table"))
        combo = wait_for("the \"Table\" list", lambda: labelled(frame, pyatspi.ROLE_COMBO_BOX, "Table"))
        wait_for("the new table chosen", lambda: combo.name == table)
        print("created %s from the query's fields" % table)

        import_button = pressable(frame, "Import")
        act(import_button, "Press")
        count = 'select count(*) from "%s"' % table
        wait_for("99 rows in DB2", lambda: odbc_rows(count) == [("99",)], timeout=120)
        wait_for("the Import button back", lambda: import_button.getState().contains(pyatspi.STATE_ENABLED))
        every = 'select "ArtistId", "Name" from "%s" order by cast("ArtistId" as integer)'
        with sqlite3.connect(chinook_file()) as chinook:
            expected = [(str(i), n) for i, n in chinook.execute(
                "select ArtistId, Name from Artist where ArtistId < 100 order by 1")]
        rows = odbc_rows(every % table)
        if rows != expected:
            fail("the DB2 rows differ from Chinook's: %r ... against %r ..." % (rows[:3], expected[:3]))
        act(wait_for("the tab \"Log\"", lambda: find(frame, pyatspi.ROLE_PAGE_TAB, "Log")), "Press")
        screenshot("query-import.png", frame)
        print("imported 99 rows into " + table)

        # The wizard opens over the main window from its menu item; Cancel closes it.
        act_opening_modal(menu_item(frame, "Import From Query Wizard"))
        wizard = wait_for("the dialog \"Open a DB query\"", lambda: find(app, pyatspi.ROLE_DIALOG, "Open a DB query"))
        wait_for("the \"Query\" editor of the wizard", lambda: labelled(wizard, pyatspi.ROLE_TEXT, "Query"))
        screenshot("query-wizard.png", wizard)
        act(find(wizard, pyatspi.ROLE_PUSH_BUTTON, "Cancel"), "Press")
        wait_for("the wizard to close", lambda: not find(app, pyatspi.ROLE_DIALOG, "Open a DB query"))

        # The session, saved through the Save Session window, runs from the command line
        # into a second table with the same rows.
        session = os.path.join(work, "artists.ulq")
        act_opening_modal(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Save Session"))
        saver = wait_for("the window \"Save Session\"", lambda: find(app, pyatspi.ROLE_DIALOG, "Save Session"))
        set_text(wait_for("the \"Session File\" box", lambda: labelled(saver, pyatspi.ROLE_TEXT, "Session File")),
                 session)
        act_opening_modal(find(saver, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        wait_for("the Save Session window to close", lambda: not find(app, pyatspi.ROLE_DIALOG, "Save Session"))

        def saved():
            # The file may be seen while it is written.
            with open(session) as f:
                text = f.read()
            return text if ("DestTable=" + table) in text else None

        text = wait_for("the session file naming DestTable=" + table, saved)
        copy = os.path.join(work, "artists-cli.ulq")
        with open(copy, "w") as f:
            f.write(text.replace("DestTable=" + table, "DestTable=" + second))
        run_dest_sql(work, ddl.replace('"%s"' % table, '"%s"' % second))
        run_program(work, "session=" + copy)
        by_window, by_command_line = odbc_rows(every % table), odbc_rows(every % second)
        if len(by_window) != 99 or by_window != by_command_line:
            fail("the command line's rows differ from the window's: %d against %d rows" %
                 (len(by_command_line), len(by_window)))
        print("the saved session gave the same 99 rows from the command line")

        # The session is saved: leaving asks nothing.
        act_opening_modal(menu_item(frame, "Exit"))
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
        for name in (table, second):
            try:
                run_dest_sql(work, 'drop table "%s"' % name)
            except SystemExit:
                pass


main()
