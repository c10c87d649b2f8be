#!/usr/bin/env python3
"""Opens COUNT idle connections to the unix socket PATH and keeps them open.

Prints "connected N" once every connection is made (or 30 s have passed),
then holds them until its standard input closes. Run by the activation
channel's tests: a crowd of clients that never send a line.
"""
import errno
import os
import resource
import socket
import sys
import time

path, count = sys.argv[1], int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
wanted = count + 64
if hard != resource.RLIM_INFINITY and hard < wanted:
    print("skip: the descriptor limit is %d" % hard, flush=True)
    sys.exit(0)
resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))

held = []
deadline = time.monotonic() + 30
failed = False
while len(held) < count and not failed and time.monotonic() < deadline:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)
    while True:
        code = s.connect_ex(path)
        if code == 0:
            held.append(s)
            break
        if code not in (errno.EAGAIN, errno.EINPROGRESS, errno.EINTR) or time.monotonic() > deadline:
            s.close()
            failed = code not in (errno.EAGAIN, errno.EINPROGRESS, errno.EINTR)
            break
        time.sleep(0.001)  # the listener's queue is full: it takes them in turn
print("connected %d" % len(held), flush=True)
sys.stdin.read()
