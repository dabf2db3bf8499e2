# Holds a classic POSIX record lock (fcntl.lockf) on LENGTH bytes at OFFSET of PATH, as another
# program of the format would: prints "locked" once it holds it, then releases it after HOLD_MS
# milliseconds (or, with -1, when its standard input closes) and prints "released".
import fcntl
import sys
import time

path, offset, length, hold_ms = sys.argv[1], int(sys.argv[2], 0), int(sys.argv[3], 0), int(sys.argv[4])
mode = sys.argv[5] if len(sys.argv) > 5 else "exclusive"
with open(path, "r+b") as f:
    fcntl.lockf(f, fcntl.LOCK_SH if mode == "shared" else fcntl.LOCK_EX, length, offset, 0)
    print("locked", flush=True)
    if hold_ms < 0:
        sys.stdin.read()
    else:
        time.sleep(hold_ms / 1000.0)
    fcntl.lockf(f, fcntl.LOCK_UN, length, offset, 0)
    print("released", flush=True)
