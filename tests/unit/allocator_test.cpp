#include "core/allocator.h"

#include <QFile>
#include <QList>

#include <gtest/gtest.h>

#if defined(__GLIBC__) && defined(__linux__)

#include <malloc.h>

namespace {

// Bytes of the process's mappings that carry the kernel's "hg" flag (advised for huge pages).
qint64 hugePageAdvisedBytes()
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    qint64 size = 0;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            const QList<QByteArray> range = fields[0].split('-');
            size =
                range.size() == 2
                    ? qint64(range[1].toULongLong(nullptr, 16) - range[0].toULongLong(nullptr, 16))
                    : 0;
        } else if (fields.value(0) == "VmFlags:" && fields.contains("hg")) {
            total += size;
        }
    }
    return total;
}

} // namespace

// The reserve must reach the kernel: a compiler that saw through the block that grows the heap
// would leave the heap on small pages without a word.
TEST(Allocator, TheReservedHeapIsAdvisedForHugePages)
{
    if (mallinfo2().arena == 0)
        GTEST_SKIP() << "malloc is not the C library's here (a sanitizer's or valgrind's)";
    const qint64 before = hugePageAdvisedBytes();
    ASSERT_GE(before, 0);
    keepLargeBlocksForReuse();
    reserveHeapOnHugePages(16 * 1024 * 1024);
    EXPECT_GE(hugePageAdvisedBytes() - before, 12 * 1024 * 1024);
}

#endif
