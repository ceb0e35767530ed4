"""Creates a batch file through the real program's "Tools > Create Batch File" window,
found over AT-SPI by captions and labels only: the names follow the session picked in the
window, the crontab line is shown for them, and the script written holds the logons of
the program's own connections, private to its owner. Started by run.sh."""

import os
import shlex
import shutil
import stat
import tempfile

from gi.repository import GLib

from a11y import (act, chinook_file, exit_program, fail, find, labelled, log_on, menu_item, pyatspi, set_text,
                  start_program, text_of, wait_for)


def press_into_modal(acc, *names):
    """An action whose handler runs a modal window answers only once that window closes:
    the missing reply is expected, the window is waited for instead."""
    try:
        act(acc, *names)
    except GLib.GError:
        pass


def main():
    chinook = chinook_file()
    folder = tempfile.mkdtemp(prefix="ferrovan-batch-")
    session = os.path.join(folder, "night orders.uld")
    log = os.path.join(folder, "night orders.log")
    batch = os.path.join(folder, "night orders.sh")
    program, app = start_program()
    try:
        frame = log_on(app, chinook)
        press_into_modal(menu_item(frame, "Create Batch File"), "Press", "Click", "Toggle")
        dialog = wait_for("the window \"Create Batch File\"",
                          lambda: find(app, pyatspi.ROLE_DIALOG, "Create Batch File"))
        set_text(wait_for("the \"Session File\" box", lambda: labelled(dialog, pyatspi.ROLE_TEXT, "Session File")),
                 session)
        for label, name in (("Log File", log), ("Batch File", batch)):
            wait_for("\"%s\" to follow the session" % label,
                     lambda: text_of(labelled(dialog, pyatspi.ROLE_TEXT, label)) == name)
        line = "0 2 * * * '%s' >>'%s' 2>&1" % (batch, os.path.join(folder, "night orders.cron.log"))
        wait_for("the crontab line", lambda: text_of(labelled(dialog, pyatspi.ROLE_TEXT, "Crontab line")) == line)

        press_into_modal(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "OK"), "Press")
        created = wait_for("\"File ... Created.\"", lambda: find(app, pyatspi.ROLE_LABEL, "File %s Created." % batch))
        act(find(created.parent, pyatspi.ROLE_PUSH_BUTTON, "OK"), "Press")
        wait_for("the window to close", lambda: not find(app, pyatspi.ROLE_DIALOG, "Create Batch File"))

        mode = stat.S_IMODE(os.stat(batch).st_mode)
        if mode != 0o700:
            fail("the batch file has mode %o" % mode)
        with open(batch) as f:
            script = f.read().split("\n")
        if script[0] != "#!/bin/sh" or not script[1].startswith("exec "):
            fail("not an sh script: %r" % script)
        words = shlex.split(script[1])[1:]
        if words[0] != os.path.realpath(os.environ["FERROVAN_DESKTOP_BINARY"]):
            fail("the script starts %r" % words[0])
        pairs = [w.split("=", 1) for w in words[1:]]
        keys = [k for k, _ in pairs]
        expected_keys = ["source_db_type", "sqlite_database", "dest_db_type", "db2_username", "db2_password",
                         "db2_server", "db2_protocol", "db2_hostname", "db2_port", "session", "logfile"]
        if keys != expected_keys:
            fail("keys %s" % keys)
        values = dict(pairs)
        expected = {"source_db_type": "Sqlite", "sqlite_database": chinook, "dest_db_type": "DB2",
                    "db2_username": os.environ["FERROVAN_TEST_DB2_USER"],
                    "db2_password": os.environ["FERROVAN_TEST_DB2_PASSWORD"],
                    "db2_server": os.environ["FERROVAN_TEST_DB2_DATABASE"], "db2_protocol": "Standard",
                    "session": session, "logfile": log}
        wrong = {k: values[k] for k in expected if values[k] != expected[k]}
        if wrong:
            fail("values %s" % wrong)
        exit_program(program, frame)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        shutil.rmtree(folder, ignore_errors=True)


main()
