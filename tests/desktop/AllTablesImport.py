"""Imports nine of Chinook's eleven tables through the "Import All Tables" window into a
fresh DB2 schema, where each is created; checks the rows on both sides and the results in
the window's grid; saves the session and runs it from the command line into a second
fresh schema, whose tables must hold the same rows, value for value. Started by run.sh
inside its own display and session bus."""

import os
import sqlite3
import subprocess
import time

from a11y import (TIMEOUT, act, chinook_file, click, exit_program, fail, find, labelled, log_on, menu_item, pyatspi,
                  screenshot, set_text, showing, start_program, wait_for, walk)

LEFT_OUT = ("Invoice", "InvoiceLine")


def db2(sql):
    """Rows of sql on the DB2 test server, through its ODBC driver."""
    connect = "Driver=IBM DB2 ODBC DRIVER;Database=%s;UID=%s;PWD=%s" % (
        os.environ["FERROVAN_TEST_DB2_DATABASE"], os.environ["FERROVAN_TEST_DB2_USER"],
        os.environ["FERROVAN_TEST_DB2_PASSWORD"])
    run = subprocess.run(["isql", "-k", connect, "-b", "-d|", "-x0x7c"], input=sql + "\n", text=True,
                         capture_output=True)
    if run.returncode != 0 or "[ISQL]ERROR" in run.stdout or "[ISQL]ERROR" in run.stderr:
        fail("isql: %s\n%s%s" % (sql, run.stdout, run.stderr))
    return [line for line in run.stdout.splitlines() if line.strip()]


def dest_counts(schema, tables):
    return {t: int(db2('select count(*) from "%s"."%s"' % (schema, t))[0]) for t in tables}


def dest_rows(schema, table):
    """Every row of the table, each as its values joined, in one order whatever order the
    database returned them in."""
    return sorted(db2('select * from "%s"."%s"' % (schema, table)))


def dest_tables(schema):
    return set(db2("select tabname from syscat.tables where tabschema = '%s'" % schema))


def cells(table):
    grid = table.queryTable()
    return [[grid.getAccessibleAt(r, c).name for c in range(grid.nColumns)] for r in range(grid.nRows)]


def checked(acc):
    return acc.getState().contains(pyatspi.STATE_CHECKED)


def window_of(control, caption):
    """The import window holding control: its nearest ancestor with a button caption."""
    acc = control
    while acc is not None:
        if any(a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == caption for a in walk(acc)):
            return acc
        acc = acc.parent
    fail("no window around %r holds the button %r" % (control.name, caption))


def main():
    chinook = chinook_file()
    with sqlite3.connect(chinook) as source:
        names = [r[0] for r in source.execute(
            "select name from sqlite_master where type = 'table' and name not like 'sqlite_%'")]
        source_counts = {n: source.execute('select count(*) from "%s"' % n).fetchone()[0] for n in names}
    if len(names) != 11:
        fail("Chinook has %d tables, expected 11" % len(names))
    imported = sorted(n for n in names if n not in LEFT_OUT)

    suffix = "%x%x" % (os.getpid(), int(time.time()) % 0xFFFFF)
    window_schema, batch_schema = "ATW_" + suffix.upper(), "ATB_" + suffix.upper()
    db2('create schema "%s"' % window_schema)
    db2('create schema "%s"' % batch_schema)
    work = os.path.join(os.environ["HOME"], "alltables")
    os.makedirs(work, exist_ok=True)
    session = os.path.join(work, "chinook.ula")

    program, app = start_program()
    try:
        frame = log_on(app, chinook)
        subprocess.run(["xdotool", "search", "--pid", str(program.pid), "--onlyvisible", "--name", "Ferrovan --",
                        "windowsize", "1280", "900"], check=False)
        act(menu_item(frame, "Import All Tables"), "Press", "Click", "Toggle")
        table = wait_for("the grid \"Tables\"", lambda: find(frame, pyatspi.ROLE_TABLE, "Tables"))
        window = window_of(table, "Save Session")
        wait_for("11 source tables", lambda: len(cells(table)) == 11)
        # A screen reader hears each row's check box and its "..." by the row's table.
        for row in cells(table):
            if row[0] != "Include " + row[1] or row[3] != "Map Fields of " + row[1]:
                fail("the row of %s reads %r" % (row[1], row))

        schema = wait_for("the destination \"Schema\"", lambda: labelled(window, pyatspi.ROLE_COMBO_BOX, "Schema"))
        act(schema, "Press")
        wait_for("the schema list", lambda: find(app, pyatspi.ROLE_LIST_ITEM, window_schema))
        subprocess.run(["xdotool", "type", "--delay", "30", window_schema], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        wait_for("the schema %s chosen" % window_schema, lambda: schema.name == window_schema)
        wait_for("every table to be created", lambda: all(
            row[2] == "To Be Created" for row in cells(table)))

        act(find(window, pyatspi.ROLE_PUSH_BUTTON, "Select All"), "Press")
        grid = table.queryTable()
        wait_for("every table ticked", lambda: all(checked(grid.getAccessibleAt(r, 0)) for r in range(grid.nRows)))
        for r, row in enumerate(cells(table)):
            if row[1] in LEFT_OUT:
                include = grid.getAccessibleAt(r, 0)
                click(include, dx=12)
                wait_for("%s unticked" % row[1], lambda: not checked(include))
        wait_for("nine tables ticked", lambda: sum(checked(grid.getAccessibleAt(r, 0)) for r in range(grid.nRows)) == 9)

        act(find(window, pyatspi.ROLE_PUSH_BUTTON, "Import"), "Press")
        wait_for("a result in each ticked row", lambda: sorted(
            row[1] for row in cells(table) if row[4] == "Succeeded") == imported, timeout=180)
        screenshot("all-tables-import.png", frame)

        counts = dest_counts(window_schema, imported)
        for row in cells(table):
            name = row[1]
            if name in LEFT_OUT:
                if row[4] or row[2] != "To Be Created":
                    fail("%s was left out but shows %r" % (name, row))
                continue
            if row[2] != name:
                fail("the row of %s names the destination %r, expected the table created for it" % (name, row[2]))
            if not (counts[name] == source_counts[name] == int(row[5])):
                fail("%s: %d rows in SQLite, %d in DB2, %s in the grid" % (name, source_counts[name], counts[name],
                                                                         row[5]))
        if dest_tables(window_schema) & set(LEFT_OUT):
            fail("a table left out was created: %s" % sorted(dest_tables(window_schema)))

        # The session, saved and run from the command line into the second schema.
        act(find(window, pyatspi.ROLE_PUSH_BUTTON, "Save Session"), "Press")
        dialog = wait_for("the window \"Save Session\"", lambda: find(app, pyatspi.ROLE_DIALOG, "Save Session"))
        set_text(wait_for("the \"Session File\" box", lambda: labelled(dialog, pyatspi.ROLE_TEXT, "Session File")),
                 session)
        act(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "OK"), "Press")
        wait_for("the session file", lambda: os.path.isfile(session))
        exit_program(program, frame)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()

    # The created tables' names are in the file now: the batch run gets them in its schema
    # as the session's pairs say, so they are made "To Be Created" again for a fresh run.
    with open(session, encoding="utf-8", newline="") as f:
        text = f.read()
    lines = []
    for line in text.split("\r\n"):
        if line.startswith("DestSchema="):
            line = "DestSchema=" + batch_schema
        elif line.startswith("TableMaps="):
            pairs = []
            for pair in line[len("TableMaps="):].split("|"):
                selected, source_name, _ = pair.split(";")
                pairs.append("%s;%s;To Be Created" % (selected, source_name))
            line = "TableMaps=" + "|".join(pairs)
        lines.append(line)
    batch = os.path.join(work, "chinook-batch.ula")
    with open(batch, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(lines))
    if "DestSchema=" + batch_schema not in lines:
        fail("the saved session names no destination schema:\n" + text)

    log = os.path.join(work, "batch.log")
    run = subprocess.run([os.environ["FERROVAN_DESKTOP_BINARY"], "session=" + batch, "logfile=" + log,
                          "sqlite_database=" + chinook, "db2_username=" + os.environ["FERROVAN_TEST_DB2_USER"],
                          "db2_password=" + os.environ["FERROVAN_TEST_DB2_PASSWORD"],
                          "db2_server=" + os.environ["FERROVAN_TEST_DB2_DATABASE"], "db2_protocol=TCPIP",
                          "db2_hostname=" + os.environ["FERROVAN_TEST_DB2_HOST"],
                          "db2_port=" + os.environ["FERROVAN_TEST_DB2_PORT"]],
                         capture_output=True, text=True, timeout=TIMEOUT * 6)
    if run.returncode != 0:
        fail("the command-line run ended with %d: %s%s" % (run.returncode, run.stdout, run.stderr))
    if dest_tables(batch_schema) != set(t.upper() if t.islower() else t for t in imported):
        fail("the command-line run created %s" % sorted(dest_tables(batch_schema)))
    if dest_counts(batch_schema, imported) != counts:
        fail("the command-line run gave %s, the window %s" % (dest_counts(batch_schema, imported), counts))
    for name in imported:
        by_window, by_command_line = dest_rows(window_schema, name), dest_rows(batch_schema, name)
        if by_window != by_command_line:
            differ = sorted(set(by_window) ^ set(by_command_line))
            fail("%s: the command-line run's rows differ from the window's, e.g. %s" % (name, differ[:3]))
    with sqlite3.connect(chinook) as source:
        for name in ("Artist", "Genre", "MediaType"):
            expected = sorted("%d|%s" % r for r in source.execute('select * from "%s"' % name))
            if dest_rows(window_schema, name) != expected:
                fail("%s: the DB2 rows differ from Chinook's: %s" % (name, dest_rows(window_schema, name)[:3]))
    print("imported %d tables twice: %s" % (len(imported), counts))


if __name__ == "__main__":
    main()
