// The system calls through which ReadFileBytes and WriteFileAtomic reach the
// file system, kept in one table so that a test can make any of them fail
// (on its Nth call, with a given error number, or write less than asked) and
// check that no failure loses or mixes a file's content. The programs never
// change the table.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

struct FileSysCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
  int (*fstat)(int fd, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  int (*faccessat)(int dirFd, const char* path, int mode, int flags);
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
};

// The calls in use; starts as the system's own.
extern FileSysCalls fileSysCalls;

// The system's own calls, to put back after a test.
FileSysCalls SystemFileSysCalls();
