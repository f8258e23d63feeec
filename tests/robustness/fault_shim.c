// Test-only LD_PRELOAD library: makes file writes fail like a full disk, a read-only folder or a
// broken drive, for the files whose path contains $SONAVO_FAULT_PATH.
//   SONAVO_FAULT_PATH   substring of the path (of the file behind the descriptor, or of either
//                       rename name); unset or empty: the shim does nothing
//   SONAVO_FAULT_OPS    comma list of write, fsync, rename, close, open (default: write)
//   SONAVO_FAULT_ERRNO  EIO (default), ENOSPC or EROFS
//   SONAVO_FAULT_AFTER  this many matching calls succeed first (default 0)
//   SONAVO_FAULT_NO_TMPFILE  set: no unnamed files (O_TMPFILE), as on a FAT stick
// "open" fails only opens that create or write. The environment is read at every call, so a test
// may change it between steps.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static atomic_long matching_calls;

static int op_enabled(const char* op)
{
    const char* ops = getenv("SONAVO_FAULT_OPS");
    if (!ops || !*ops) ops = "write";
    const size_t n = strlen(op);
    for (const char* p = ops; (p = strstr(p, op)) != NULL; p += n)
        if ((p == ops || p[-1] == ',') && (p[n] == ',' || p[n] == '\0')) return 1;
    return 0;
}

static int path_matches(const char* path)
{
    const char* pattern = getenv("SONAVO_FAULT_PATH");
    return pattern && *pattern && path && strstr(path, pattern) != NULL;
}

static int fd_matches(int fd)
{
    const char* pattern = getenv("SONAVO_FAULT_PATH");
    if (!pattern || !*pattern || fd < 0) return 0;
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return strstr(path, pattern) != NULL;
}

// Whether this call fails; sets errno when it does.
static int inject(const char* op, int matches)
{
    if (!matches || !op_enabled(op)) return 0;
    const char* after = getenv("SONAVO_FAULT_AFTER");
    const long count = atomic_fetch_add(&matching_calls, 1);
    if (after && count < atol(after)) return 0;
    const char* e = getenv("SONAVO_FAULT_ERRNO");
    errno = !e ? EIO : !strcmp(e, "ENOSPC") ? ENOSPC : !strcmp(e, "EROFS") ? EROFS : EIO;
    return 1;
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* buf, size_t count)
{
    if (inject("write", fd_matches(fd))) return -1;
    return REAL(write)(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset)
{
    if (inject("write", fd_matches(fd))) return -1;
    return REAL(pwrite)(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset)
{
    if (inject("write", fd_matches(fd))) return -1;
    return REAL(pwrite64)(fd, buf, count, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count)
{
    if (inject("write", fd_matches(fd))) return -1;
    return REAL(writev)(fd, iov, count);
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t len, unsigned flags)
{
    if (inject("write", fd_matches(out))) return -1;
    return REAL(copy_file_range)(in, inOffset, out, outOffset, len, flags);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count)
{
    if (inject("write", fd_matches(out))) return -1;
    return REAL(sendfile)(out, in, offset, count);
}

ssize_t sendfile64(int out, int in, off_t* offset, size_t count)
{
    if (inject("write", fd_matches(out))) return -1;
    return REAL(sendfile64)(out, in, offset, count);
}

int fsync(int fd)
{
    if (inject("fsync", fd_matches(fd))) return -1;
    return REAL(fsync)(fd);
}

int fdatasync(int fd)
{
    if (inject("fsync", fd_matches(fd))) return -1;
    return REAL(fdatasync)(fd);
}

int close(int fd)
{
    // The descriptor is closed anyway, as the kernel does when close reports an error.
    const int fail = inject("close", fd_matches(fd));
    const int r = REAL(close)(fd);
    if (fail) {
        errno = EIO;
        const char* e = getenv("SONAVO_FAULT_ERRNO");
        if (e && !strcmp(e, "ENOSPC")) errno = ENOSPC;
        return -1;
    }
    return r;
}

int rename(const char* from, const char* to)
{
    if (inject("rename", path_matches(from) || path_matches(to))) return -1;
    return REAL(rename)(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    if (inject("rename", path_matches(from) || path_matches(to))) return -1;
    return REAL(renameat)(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    if (inject("rename", path_matches(from) || path_matches(to))) return -1;
    return REAL(renameat2)(fromDir, from, toDir, to, flags);
}

static int writes(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// Whether an open fails; sets errno when it does.
static int open_fails(const char* path, int flags)
{
    if ((flags & O_TMPFILE) == O_TMPFILE && getenv("SONAVO_FAULT_NO_TMPFILE")) {
        errno = EOPNOTSUPP;
        return 1;
    }
    return writes(flags) && inject("open", path_matches(path));
}

static mode_t mode_argument(int flags, va_list ap)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, mode_t) : 0;
}

int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_argument(flags, ap);
    va_end(ap);
    return open_fails(path, flags) ? -1 : REAL(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_argument(flags, ap);
    va_end(ap);
    return open_fails(path, flags) ? -1 : REAL(open64)(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_argument(flags, ap);
    va_end(ap);
    return open_fails(path, flags) ? -1 : REAL(openat)(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_argument(flags, ap);
    va_end(ap);
    return open_fails(path, flags) ? -1 : REAL(openat64)(dir, path, flags, mode);
}

int mkostemp(char* templ, int flags)
{
    if (inject("open", path_matches(templ))) return -1;
    return REAL(mkostemp)(templ, flags);
}
