// Files written afresh without truncation: what is left must be exactly what
// a truncating rewrite leaves, in the same file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "io/rewrite_file.h"
#include "io_test_support.h"

namespace kestrin::test {
namespace {

using RewriteFile = ScratchFolder;

void rewrite(const char* name, const std::string& text) {
    std::FILE* f = open_rewrite(name);
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    EXPECT_TRUE(close_rewrite(f, name));
}

TEST_F(RewriteFile, LeavesOnlyTheNewTextWhateverWasThere) {
    struct Case {
        const char* before; // nullptr: no file yet
        const char* after;
    };
    const Case cases[] = {
        {nullptr, "new file\n"},
        {"a much longer old text\nwith two lines\n", "short\n"},
        {"short\n", "a longer text than before\n"},
        {"same length\n", "SAME LENGTH\n"},
        {"something\n", ""},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        fs::remove("r.txt", ignored);
        if (c.before != nullptr) write_text("r.txt", c.before);
        rewrite("r.txt", c.after);
        EXPECT_EQ(read_text("r.txt"), c.after) << "before: " << (c.before ? c.before : "(none)");
    }
}

TEST_F(RewriteFile, WritesIntoTheSameFileAsATruncatingRewrite) {
    // A second name for the file sees the new text, and the permissions stay.
    write_text("r.txt", "old text, longer than the new one\n");
    fs::create_hard_link("r.txt", "link.txt");
    fs::permissions("r.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    rewrite("r.txt", "new\n");
    EXPECT_EQ(read_text("link.txt"), "new\n");
    EXPECT_EQ(fs::status("r.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(RewriteFile, AFileThatCannotBeWrittenGivesNull) {
    fs::create_directory("folder.txt");
    EXPECT_EQ(open_rewrite("folder.txt"), nullptr);
    EXPECT_EQ(open_rewrite("no/such/folder/r.txt"), nullptr);
}

} // namespace
} // namespace kestrin::test
