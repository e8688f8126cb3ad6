#!/usr/bin/python3
# A FUSE file system for the end-to-end tests: shows the files of a folder, read-only, and stands in
# for a network disk that stops answering. While the file STALL exists, every look at, opening and
# read of the shown files waits until it is removed (the root folder itself keeps answering); when
# STALL holds a number, only reads from that byte offset on wait, as a disk that stops mid-file.
# Usage: stalling_fs.py SOURCE_FOLDER MOUNT_POINT STALL_FILE
import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class Stalling(Operations):
    def __init__(self, source, stall):
        self.source = source
        self.stall = stall

    def stalled_from(self):
        """The offset from which reads wait, 0 for all, or None while nothing waits."""
        try:
            with open(self.stall) as f:
                text = f.read().strip()
        except FileNotFoundError:
            return None
        return int(text) if text else 0

    def wait_while_stalled(self, offset=None):
        while True:
            start = self.stalled_from()
            if start is None:
                return
            if offset is None and start > 0:
                return
            if offset is not None and offset < start:
                return
            time.sleep(0.05)

    def real(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        if path != "/":
            self.wait_while_stalled()
        try:
            st = os.lstat(self.real(path))
        except OSError as error:
            raise FuseOSError(error.errno)
        return {key: getattr(st, key) for key in
                ("st_mode", "st_size", "st_nlink", "st_uid", "st_gid", "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.real(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        self.wait_while_stalled()
        return os.open(self.real(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        self.wait_while_stalled(offset)
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)
        return 0


if __name__ == "__main__":
    source, mount_point, stall = sys.argv[1:4]
    FUSE(Stalling(source, stall), mount_point, foreground=True, nothreads=False, ro=True,
         direct_io=True)
