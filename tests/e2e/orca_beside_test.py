#!/usr/bin/python3
"""A test's Orca beside the user's own: an Orca that stands for the user's, started without
--replace, is still the same running process once the test's Orca (started with --replace, which
ends every Orca it sees) has started, listened and ended.
Run inside scripts/test-env/desktop-session.sh. Usage: orca_beside_test.py"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_client import check, finish, skip  # noqa: E402
from orca_session import Orca, own_processes  # noqa: E402

folder = tempfile.mkdtemp(prefix="ondelys-orca-beside-")
users = tests = None
try:
    # Known before the user's Orca starts: where the test's cannot be kept apart, it is skipped.
    prefix, why = own_processes()
    if prefix is None:
        skip("Orca would end the user's own Orca: " + why)
    users = Orca(os.path.join(folder, "user"), users_own=True)
    check(users.ready, "the user's Orca starts and listens")
    pid = users.orca_pid()
    tests = Orca(os.path.join(folder, "test"))
    check(tests.ready, "the test's Orca starts and listens beside it")
    check(users.process.poll() is None, "the user's Orca still runs once the test's Orca has started")
    tests.stop()
    check(users.process.poll() is None and users.orca_pid() == pid,
          "the user's Orca still runs, the same process, once the test's Orca has ended")
finally:
    if tests is not None:
        tests.stop()
    if users is not None:
        users.stop()
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(finish("Orca beside the user's"))
