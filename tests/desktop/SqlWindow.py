"""Copies Chinook's Genre table into the DB2 test server with the program's command line,
then logs on through the windows, opens the SQL window ("Sql Query"), runs a count of the
copied table and reads the number from the result grid. Started by run.sh inside its own
display and session bus."""

import os
import subprocess
import tempfile
import time

from a11y import (TIMEOUT, act, chinook_file, exit_program, fail, find, labelled, log_on, menu_item, pyatspi,
                  screenshot, set_text, start_program, text_of, wait_for, walk)


def run_ferrovan(folder, *keys):
    env = os.environ
    logon = ["sqlite_database=" + chinook_file(), "db2_username=" + env["FERROVAN_TEST_DB2_USER"],
             "db2_password=" + env["FERROVAN_TEST_DB2_PASSWORD"], "db2_server=" + env["FERROVAN_TEST_DB2_DATABASE"],
             "db2_protocol=TCPIP", "db2_hostname=" + env["FERROVAN_TEST_DB2_HOST"],
             "db2_port=" + env["FERROVAN_TEST_DB2_PORT"]]
    log = os.path.join(folder, "run.log")
    done = subprocess.run([env["FERROVAN_DESKTOP_BINARY"], *logon, *keys, "logfile=" + log],
                          capture_output=True, text=True, timeout=TIMEOUT * 4)
    if done.returncode != 0:
        text = open(log).read() if os.path.exists(log) else ""
        fail("ferrovan %s ended with %d: %s %s %s" % (keys, done.returncode, done.stdout, done.stderr, text))


def copy_genre(folder):
    """The Genre table in a DB2 table of this run's own; its name."""
    # The server outlives a run: the name is new in every run.
    table = "sqlwin_genre_%d_%d" % (os.getpid(), int(time.time() * 1000) % 100000000)
    create = os.path.join(folder, "create.sql")
    with open(create, "w") as f:
        f.write("create table %s (genreid integer, name varchar(120));\n" % table)
    run_ferrovan(folder, "dest_sql=" + create)
    session = os.path.join(folder, "genre.uld")
    with open(session, "w") as f:
        f.write("[Load]\nLoadRowsType=All\nLoadRows=0\nSkipRows=0\nColumns=\nSourceSchema=\nShowViews=0\n"
                "SourceTable=Genre\nDestSchema=%s\nDestTable=%s\nLoadType=0\n"
                "Fields=genreid;INTEGER;;|name;VARCHAR;;\nErrorsToAllow=0\nLogFile=\n"
                % (os.environ["FERROVAN_TEST_DB2_USER"].upper(), table))
    run_ferrovan(folder, "session=" + session)
    return table


def main():
    folder = tempfile.mkdtemp(prefix="sqlwindow-")
    table = copy_genre(folder)

    program, app = start_program()
    try:
        frame = log_on(app, chinook_file())
        act(menu_item(frame, "Sql Query"), "Press", "Click", "Toggle")
        editor = wait_for("the Sql editor", lambda: labelled(frame, pyatspi.ROLE_TEXT, "Sql") or
                          find(frame, pyatspi.ROLE_TEXT, "Sql"))
        sql = "-- the rows the command line copied\nselect count(*) as genres from %s" % table
        set_text(editor, sql)
        wait_for("the text in the editor", lambda: text_of(editor) == sql)
        act(wait_for("the Run button", lambda: find(frame, pyatspi.ROLE_PUSH_BUTTON, "Run")), "Press")

        grid = wait_for("the result grid", lambda: find(frame, pyatspi.ROLE_TABLE, "Result"))

        def count():
            table_iface = grid.queryTable()
            if table_iface.nRows < 1:
                return None
            cell = table_iface.getAccessibleAt(0, 0)
            return cell.name or text_of(cell)

        value = wait_for("the count in the grid", count)
        if value != "25":
            fail("the grid shows %r, expected 25" % value)
        print("count: " + value)

        # A query of several rows and columns, for the picture of the window.
        sql = ("-- Genres and a label made of each name\n"
               "select genreid, name, 'Genre ' || name as label, genreid * 1.5 as weight\n"
               "  from %s\n where genreid <= 12\n order by genreid" % table)
        set_text(editor, sql)
        wait_for("the text in the editor", lambda: text_of(editor) == sql)
        act(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Run"), "Press")
        wait_for("twelve rows in the grid", lambda: grid.queryTable().nRows == 12 or
                 find(frame, pyatspi.ROLE_TABLE, "Result").queryTable().nRows == 12)
        wait_for("the record count", lambda: find(frame, pyatspi.ROLE_LABEL, prefix="12 record(s)"))
        screenshot("sql-window.png", frame)
        # Typed text would be offered for saving on the way out: the window is emptied first.
        act(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Clear"), "Press")
        wait_for("the editor emptied", lambda: text_of(editor) == "")
        exit_program(program, frame)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


main()
