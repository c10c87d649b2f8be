#!/usr/bin/env python3
"""Runs COUNT processes that connect to the unix socket PATH and hang up
again, over and over, as fast as they can.

Prints "storming" once every process has made a connection, then keeps on
until its standard input closes. Run by the activation channel's tests: a
crowd of the user's own processes that never send a line.
"""
import errno
import os
import signal
import socket
import sys

path, count = sys.argv[1], int(sys.argv[2])


def storm(ready, parent):
    first = True
    tries = 0
    while True:
        tries += 1
        if tries % 1000 == 0 and os.getppid() != parent:
            os._exit(0)  # the test has gone: so do we
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.setblocking(True)  # waits while the listener's queue is full
        code = s.connect_ex(path)
        s.close()
        if code == 0 and first:
            os.write(ready, b"x")
            first = False
        elif code not in (0, errno.EAGAIN, errno.EINTR):
            os._exit(1)


children = []
parent = os.getpid()
ready_in, ready_out = os.pipe()
for _ in range(count):
    pid = os.fork()
    if pid == 0:
        os.close(ready_in)
        storm(ready_out, parent)
    children.append(pid)
os.close(ready_out)
got = 0
while got < count:
    chunk = os.read(ready_in, count)
    if not chunk:
        break
    got += len(chunk)
print("storming" if got == count else "failed", flush=True)
sys.stdin.read()
for pid in children:
    os.kill(pid, signal.SIGTERM)
for pid in children:
    os.waitpid(pid, 0)
