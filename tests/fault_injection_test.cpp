// Faults a real file cannot produce on demand, injected through the platform
// table: failed reads, short reads, failing closes, handles that must not be
// used again.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Lintrow.h"
#include "reader/reader_state.h"
#include "reader/scanner.h"
#include "support/fake_platform.h"

namespace lintrow::test {
namespace {

// Built from LineLength rather than a terminator, so the string holds exactly the line's bytes,
// embedded NULs included.
std::string current_line() {
    return std::string(line_text(fake_reader()), static_cast<std::size_t>(fake_reader().LineLength));
}

// Every line NextLine returns until `count` calls in a row returned 0.
std::vector<std::string> drain(int count = 3) {
    std::vector<std::string> lines;
    // A single 0 is not the end: an empty line and a failed read that is retried later both return
    // 0. Only `count` zeros in a row end the loop. Empty lines are therefore dropped from the
    // result.
    for (int empty = 0; empty < count;) {
        if (NextLine() == 0) {
            ++empty;
        } else {
            empty = 0;
            lines.push_back(current_line());
        }
    }
    return lines;
}

// No PrepareFile has run, so there is no handle. Fields is 0 before any scan and 1 after an empty
// one.
TEST(ZeroState, ScanAndCloseMakeNoPlatformCall) {
    FakePlatform platform;
    EXPECT_EQ(Fields(), 0);
    EXPECT_EQ(NextLine(), 0);
    EXPECT_EQ(Fields(), 1);
    EXPECT_EQ(Pos(), 0);
    EXPECT_EQ(CloseFile(), HFILE_ERROR);
    EXPECT_EQ(platform.files.read_calls(), 0) << "handle 0 would be standard input";
    EXPECT_EQ(platform.files.close_calls(), 0);
}

TEST(FailedOpen, NoReadAndNoClose) {
    FakePlatform platform;
        EXPECT_EQ(PrepareFile("x"), HFILE_ERROR);
    EXPECT_EQ(NextLine(), 0);
    EXPECT_EQ(NextLine(), 0);
    EXPECT_EQ(Fields(), 1);
    EXPECT_EQ(CloseFile(), HFILE_ERROR);
    EXPECT_EQ(platform.files.read_calls(), 0);
    EXPECT_EQ(platform.files.close_calls(), 0);
}

TEST(Close, ClosedHandleIsNotHandedToThePlatformAgain) {
    FakePlatform platform;
    platform.files.files["x"] = "l1\nl2\nl3\n";
    ASSERT_EQ(PrepareFile("x"), 7);
    EXPECT_EQ(NextLine(), 2);
    EXPECT_EQ(CloseFile(), 0);
    const int reads = platform.files.read_calls();
    // The 9-byte file came in with the first fill, so the two remaining lines are still delivered
    // after the close.
    EXPECT_EQ(drain(), (std::vector<std::string>{"l2", "l3"}));
    EXPECT_EQ(platform.files.read_calls(), reads) << "buffered lines need no read";
    const int at = Pos();
    EXPECT_EQ(NextLine(), 0) << "a fill after close is a failed read";
    EXPECT_EQ(Pos(), at);
    EXPECT_EQ(CloseFile(), HFILE_ERROR);
    // Only the first CloseFile reached the platform; the second found no handle and failed on its
    // own.
    EXPECT_EQ(platform.files.close_calls(), 1);
}

TEST(Close, FailedCloseIsReportedAndTheHandleRetired) {
    FakePlatform platform;
    platform.files.files["x"] = "a\n";
    platform.files.close_result = HFILE_ERROR;
    ASSERT_EQ(PrepareFile("x"), 7);
    EXPECT_EQ(CloseFile(), HFILE_ERROR);
    // The handle is retired even though its close failed, so this call and the NextLine after it
    // never reach the platform.
    EXPECT_EQ(CloseFile(), HFILE_ERROR);
    EXPECT_EQ(NextLine(), 0);
    EXPECT_EQ(platform.files.close_calls(), 1);
    EXPECT_EQ(platform.files.read_calls(), 0);
}

TEST(Prepare, SecondPrepareMakesNoCloseCall) {
    FakePlatform platform;
    platform.files.files["x"] = "";
    platform.files.files["y"] = "";
    ASSERT_EQ(PrepareFile("x"), 7);
    // The handles number upward from 7. Preparing "y" drops "x" without closing it.
    ASSERT_EQ(PrepareFile("y"), 8);
    EXPECT_EQ(platform.files.close_calls(), 0);
    EXPECT_EQ(CloseFile(), 0);
}

TEST(FailedRead, AtTheFirstFillYieldsAnEmptyLineThenRetries) {
    FakePlatform platform;
    platform.files.files["x"] = "abc\ndef\n";
    // Entries are 1-based read-call numbers, so the first two reads fail and the third succeeds.
    platform.files.failing_reads = {1, 2};
    ASSERT_EQ(PrepareFile("x"), 7);
    EXPECT_EQ(NextLine(), 0);
    EXPECT_EQ(Pos(), 0) << "nothing consumed: the failed read is not a line";
    EXPECT_EQ(NextLine(), 0);
    EXPECT_EQ(drain(), (std::vector<std::string>{"abc", "def"}));
    // Both lines and their LFs are consumed: 4 + 4 = 8.
    EXPECT_EQ(Pos(), 8);
}

TEST(FailedRead, MidLineReturnsWhatWasStoredAndTheRestComesAsItsOwnLine) {
    // The line "boundary" straddles the first fill; the second fill fails once.
    FakePlatform platform;
    // With READ_BUFFER_SIZE 32768, head is 32764 bytes ending in LF. The first fill holds it plus
    // "boun".
    std::string head(READ_BUFFER_SIZE - 4, 'h');
    head[head.size() - 1] = '\n';
    platform.files.files["x"] = head + "boundary\nlast\n";
    platform.files.failing_reads = {2};
    ASSERT_EQ(PrepareFile("x"), 7);
    // A line longer than 1024 bytes comes out in 1024-byte pieces.
    for (int i = 0; i < 31; ++i) ASSERT_EQ(NextLine(), 1024);
    // The remainder of the h-run: 32763 - 31 * 1024 = 1019.
    ASSERT_EQ(NextLine(), static_cast<int>(head.size()) - 1 - 31 * 1024);
    EXPECT_EQ(NextLine(), 4);
    EXPECT_EQ(current_line(), "boun");
    // The four stored bytes count as consumed: 32764 + 4 = 32768.
    EXPECT_EQ(Pos(), READ_BUFFER_SIZE);
    EXPECT_EQ(drain(), (std::vector<std::string>{"dary", "last"}));
    EXPECT_EQ(Pos(), static_cast<int>(platform.files.files["x"].size()));
}

TEST(FailedRead, AfterAPartialReadKeepsTheBytesAlreadyRead) {
    FakePlatform platform;
    platform.files.files["x"] = "abcdef\nghi\n";
    platform.files.chunk = 3;
    platform.files.failing_reads = {2};
    ASSERT_EQ(PrepareFile("x"), 7);
    // "abc" arrived before the failure: delivered, and taken as a short fill.
    EXPECT_EQ(NextLine(), 3);
    EXPECT_EQ(current_line(), "abc");
    EXPECT_EQ(drain(), (std::vector<std::string>{"def", "ghi"}));
    // 11 is the file's full length: no byte is counted twice or lost across the failure.
    EXPECT_EQ(Pos(), 11);
}

TEST(FailedRead, EveryReadFailingNeverLoopsOrDelivers) {
    FakePlatform platform;
    platform.files.files["x"] = "abc\n";
    for (int i = 1; i <= 10; ++i) platform.files.failing_reads.insert(i);
    ASSERT_EQ(PrepareFile("x"), 7);
    // Each call tries one read and gives up on failure rather than retrying in a loop.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(NextLine(), 0);
    EXPECT_EQ(platform.files.read_calls(), 10) << "one read attempt per scan";
    // The 11th read succeeds, since only reads 1 to 10 were scripted to fail.
    EXPECT_EQ(drain(), (std::vector<std::string>{"abc"}));
}

TEST(FaultyPlatform, ReadClaimingMoreThanAskedNeverOverrunsTheBuffer) {
    FakePlatform platform;
    platform.files.files["x"] = std::string(40000, 'z');
    platform.files.claims_more = true;
    ASSERT_EQ(PrepareFile("x"), 7);
    // 32 pieces of 1024 fill exactly one 32768-byte buffer. Pos stops there, not at the count the
    // fake claimed.
    for (int i = 0; i < 32; ++i) ASSERT_EQ(NextLine(), 1024);
    EXPECT_EQ(Pos(), READ_BUFFER_SIZE);
}

TEST(ScanPaths, EachPathTheCpuRunsCanBeChosen) {
    FakePlatform platform;
    platform.files.files["x"] = "a,b\n";
    EXPECT_TRUE(use_scan_path(ScanPath::Scalar));
    EXPECT_EQ(scan_path(), ScanPath::Scalar);
    for (const NamedScanPath& named : kScanPaths) {
        // Paths this CPU cannot run are refused and skipped.
        if (!use_scan_path(named.path)) continue;
        EXPECT_EQ(scan_path(), named.path);
        // Each path rescans the file from the start.
        ASSERT_NE(PrepareFile("x"), HFILE_ERROR);
        SetDelim(",");
        EXPECT_EQ(NextLine(), 3);
        EXPECT_EQ(Fields(), 2);
    }
    EXPECT_TRUE(use_scan_path(ScanPath::Best));
    // Best resolves to a concrete path.
    EXPECT_NE(scan_path(), ScanPath::Best);
}

TEST(Position, WrapsAsA32BitCounterInsteadOfOverflowing) {
    FakePlatform platform;
    platform.files.files["x"] = "abcd\nef\n";
    ASSERT_EQ(PrepareFile("x"), 7);
    fake_reader().BytesConsumed = INT_MAX - 1;
    // INT_MAX - 1 + 5 bytes of "abcd\n" exceeds INT_MAX by 4 and wraps to INT_MIN + 3.
    EXPECT_EQ(NextLine(), 4);
    EXPECT_EQ(Pos(), INT_MIN + 3);
    fake_reader().BytesConsumed = UINT32_MAX;
    // UINT32_MAX + 3 bytes of "ef\n" wraps modulo 2^32 to 2.
    EXPECT_EQ(NextLine(), 2);
    EXPECT_EQ(Pos(), 2);
}

}  // namespace
}  // namespace lintrow::test
