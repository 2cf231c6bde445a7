// Reading and writing ini files with the private-profile rules.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "settings/IniFile.h"
#include "support/TempFolder.h"

using testsupport::TempFolder;

namespace {

using settings::ReadIniString;
using settings::WriteIniString;

// One row of the parameterised read test: the file is written byte for byte, then the section and
// key are looked up with "DEF" as the default, so an expected "DEF" means the reader found nothing
// it accepts.
struct ReadCase {
    const char* name;
    std::string file;  // file contents
    const char* section;
    const char* key;
    std::string expected;
};

// A value-parameterised fixture: each ReadCase becomes its own test, named after its name field by
// the lambda that ends the instantiation.
class SettingsIniReadTest : public ::testing::TestWithParam<ReadCase> {};

// Each run gets a fresh temporary folder, so no case ever sees another case's t.ini.
TEST_P(SettingsIniReadTest, ReadsAsThePrivateProfileReaderWould) {
    TempFolder folder;
    const ReadCase& c = GetParam();
    std::string path = folder.write("t.ini", c.file);
    EXPECT_EQ(ReadIniString(path, c.section, c.key, "DEF"), c.expected);
}

// Ten thousand characters, well past both cuts tested below: 259 characters for ReadIniString and
// its default, and 2047 for CIniFile::GetString.
const std::string kLongValue(10000, 'v');

// The rows pin down the reader. first_section_wins shows that only the first [S] is searched.
// bare_cr shows that a lone CR also ends a line. nul_bytes shows that an embedded NUL stays in the
// value. cut_keeps_utf8_whole shows that the limit counts characters, not bytes: 258 'v' plus one
// two-byte UTF-8 character make 259 characters in 260 bytes, and the trailing x is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsIniReadTest,
    ::testing::Values(
        ReadCase{"plain", "[S]\nK=value\n", "S", "K", "value"},
        ReadCase{"case_insensitive", "[Sect]\nMyKey=v\n", "sECT", "MYKEY", "v"},
        ReadCase{"blanks_trimmed", "  [ S ]  \n  K  =  a b  \n", "S", "K", "a b"},
        ReadCase{"kept_characters", "[S]\nK=255,0,0,1 C:\\x\\y ; not a comment\n", "S", "K",
                 "255,0,0,1 C:\\x\\y ; not a comment"},
        ReadCase{"quotes_stripped", "[S]\nK=\" spaced \"\n", "S", "K", " spaced "},
        ReadCase{"single_quotes_stripped", "[S]\nK='x'\n", "S", "K", "x"},
        ReadCase{"unmatched_quote_kept", "[S]\nK=\"x\n", "S", "K", "\"x"},
        ReadCase{"equals_in_value", "[S]\nK==\n", "S", "K", "="},
        ReadCase{"empty_value", "[S]\nK=\n", "S", "K", ""},
        ReadCase{"missing_key", "[S]\nOther=1\n", "S", "K", "DEF"},
        ReadCase{"missing_section", "[T]\nK=1\n", "S", "K", "DEF"},
        ReadCase{"key_without_equals", "[S]\nK\n", "S", "K", "DEF"},
        ReadCase{"before_any_section", "K=1\n[S]\n", "S", "K", "DEF"},
        ReadCase{"first_key_wins", "[S]\nK=1\nK=2\n", "S", "K", "1"},
        ReadCase{"first_section_wins", "[S]\nA=1\n[T]\n[S]\nK=2\n", "S", "K", "DEF"},
        ReadCase{"comment_line", "[S]\n;K=1\nK=2\n", "S", "K", "2"},
        ReadCase{"garbage_lines", "\x01\x02garbage\n[broken\n[S]\n)(*&\nK=ok\n=\n", "S", "K", "ok"},
        ReadCase{"crlf", "[S]\r\nK=v\r\nL=w\r\n", "S", "K", "v"},
        ReadCase{"bare_cr", "[S]\rK=v\rL=w", "S", "L", "w"},
        ReadCase{"utf8_bom", "\xEF\xBB\xBF[S]\nK=v\n", "S", "K", "v"},
        ReadCase{"utf16le_bom", std::string("\xFF\xFE[\0S\0]\0\n\0K\0=\0\xE9\0\n\0", 18), "S", "K",
                 "\xC3\xA9"},
        ReadCase{"no_final_newline", "[S]\nK=v", "S", "K", "v"},
        ReadCase{"long_value_cut", "[S]\nK=" + kLongValue + "\n", "S", "K", std::string(259, 'v')},
        ReadCase{"cut_keeps_utf8_whole", "[S]\nK=" + std::string(258, 'v') + "\xC3\xA9" + "x\n",
                 "S", "K", std::string(258, 'v') + "\xC3\xA9"},
        ReadCase{"nul_bytes", std::string("[S]\nK=a\0b\n", 10), "S", "K", std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs check as an unprivileged user: as root, in a child that gives up its
// rights, since root may read any file.
bool AsUnprivilegedUser(bool (*check)(const std::string&), const std::string& path) {
    // Without root, the file's permission bits already apply to this process, so the check runs in
    // place.
    if (::geteuid() != 0)
        return check(path);
    // As root, the check runs in a child, so that giving up root never affects the test process;
    // the result comes back only through the child's exit status.
    pid_t child = ::fork();
    if (child == 0) {
        // The group is dropped before the user, because setgid is no longer permitted once setuid
        // has left root. If either call fails, the check counts as failed rather than running as
        // root.
        bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && check(path);
        ::_exit(ok ? 0 : 1);
    }
    // A child that was killed by a signal, or that exits non-zero, gives false.
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SettingsIniFile, MissingOrUnreadableFileGivesTheDefault) {
    TempFolder folder;
    EXPECT_EQ(ReadIniString(folder.file("none.ini"), "S", "K", "DEF"), "DEF");

    // The folder is opened to everyone, so the unprivileged child can reach the file and only the
    // file's own bits keep it out.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    std::string path = folder.write("locked.ini", "[S]\nK=v\n");
    EXPECT_EQ(ReadIniString(path, "S", "K", "DEF"), "v");
    // With no permission bits at all, only root can still read the file, and the helper above
    // takes root's rights away.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_TRUE(AsUnprivilegedUser(
        [](const std::string& p) {
            // A file we cannot read is never replaced by one holding only the
            // new entry.
            return ReadIniString(p, "S", "K", "DEF") == "DEF" &&
                   !WriteIniString(p, "S", "New", "1");
        },
        path));
    // Owner read is given back so the test process can confirm that the refused write left the
    // file unchanged byte for byte.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_EQ(TempFolder::read(path), "[S]\nK=v\n");
}

TEST(SettingsIniFile, SomethingOtherThanAFileIsNeverReadNorReplaced) {
    TempFolder folder;
    // A named pipe stands where the ini file would be; opening it for reading would normally wait
    // for a writer.
    std::string fifo = folder.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadIniString(fifo, "S", "K", "DEF"), "DEF");  // does not block
    EXPECT_FALSE(WriteIniString(fifo, "S", "K", "1"));
    // It is still a pipe: the refused write did not replace it with a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    // The temporary folder itself is passed as the ini path.
    EXPECT_EQ(ReadIniString(folder.path(), "S", "K", "DEF"), "DEF");  // a folder
    EXPECT_FALSE(WriteIniString(folder.path(), "S", "K", "1"));
}

TEST(SettingsIniFile, DefaultIsCutLikeAValue) {
    TempFolder folder;
    // A default longer than the limit comes back cut to 259 characters, the same as a stored value
    // would.
    EXPECT_EQ(ReadIniString(folder.file("none.ini"), "S", "K", kLongValue).size(), 259u);
}

TEST(SettingsIniFile, WritingCreatesFolderFileAndSectionAndKeepsOtherEntries) {
    TempFolder folder;
    std::string path = folder.file("sub/dir/new.ini");
    // Neither sub/dir nor the file exists yet; the write creates both, using plain LF line endings
    // when there is no file to copy them from.
    ASSERT_TRUE(WriteIniString(path, "KEYCOLOR", "DengCheck", "1"));
    EXPECT_EQ(TempFolder::read(path), "[KEYCOLOR]\nDengCheck=1\n");

    // A CRLF file with a comment line and a blank line between the sections; all of this must
    // survive the writes below.
    std::string existing =
        folder.write("e.ini", "; settings\r\n[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\nZ=3\r\n");
    // The section and key match case-insensitively, so the value is replaced on the existing line,
    // and the CRLF endings are kept.
    ASSERT_TRUE(WriteIniString(existing, "a", "x", "10"));       // replace, keep the spelling
    // The new key goes right after X, before the blank line that separates [A] from [B].
    ASSERT_TRUE(WriteIniString(existing, "A", "New", "n"));      // add after the last entry
    // The missing section is appended after a blank line, with CRLF endings like the rest of the
    // file.
    ASSERT_TRUE(WriteIniString(existing, "C", "W", "255,0,0"));  // new section at the end
    EXPECT_EQ(TempFolder::read(existing),
              "; settings\r\n[A]\r\nX=10\r\nNew=n\r\n\r\n[B]\r\nY=2\r\nZ=3\r\n\r\n[C]\r\nW=255,0,0"
              "\r\n");
}

TEST(SettingsIniFile, WritingKeepsByteOrderMarkAndUtf16) {
    TempFolder folder;
    // The UTF-8 byte order mark at the start must survive the rewrite.
    std::string utf8 = folder.write("bom.ini", "\xEF\xBB\xBF[S]\nK=1\n");
    ASSERT_TRUE(WriteIniString(utf8, "S", "K", "2"));
    EXPECT_EQ(TempFolder::read(utf8), "\xEF\xBB\xBF[S]\nK=2\n");

    // A UTF-16LE file with a byte order mark and only a section header. The value is passed in as
    // UTF-8 and has to be stored as UTF-16LE.
    std::string utf16 = folder.write("w.ini", std::string("\xFF\xFE[\0S\0]\0\n\0", 10));
    ASSERT_TRUE(WriteIniString(utf16, "S", "K", "\xC3\xA9"));
    EXPECT_EQ(TempFolder::read(utf16), std::string("\xFF\xFE[\0S\0]\0\n\0K\0=\0\xE9\0\n\0", 18));
    // Reading converts it back to the same UTF-8 bytes that were written.
    EXPECT_EQ(ReadIniString(utf16, "S", "K", ""), "\xC3\xA9");
}

TEST(SettingsIniFile, EveryWrittenValueReadsBackUnchanged) {
    TempFolder folder;
    std::string path = folder.file("r.ini");
    // Each value would change if it were stored as is: the reader trims blanks and strips matching
    // quotes. The writer has to store them in a form that the reader gives back unchanged,
    // including the empty string and a trailing backslash.
    for (std::string value : {" lead", "trail ", "\"quoted\"", "'q'", "a;b", "=x", "", "C:\\p\\"}) {
        ASSERT_TRUE(WriteIniString(path, "S", "K", value)) << value;
        EXPECT_EQ(ReadIniString(path, "S", "K", "DEF"), value);
    }
}

TEST(SettingsIniFile, RefusesNamesAndValuesThatWouldBreakTheFile) {
    TempFolder folder;
    std::string path = folder.write("x.ini", "[S]\nK=1\n");
    // The refused inputs are a line break in a value, '=' in a key, an empty key, a key that would
    // read as a comment, ']' in a section, and a CR in a section.
    EXPECT_FALSE(WriteIniString(path, "S", "K", "two\nlines"));
    EXPECT_FALSE(WriteIniString(path, "S", "A=B", "1"));
    EXPECT_FALSE(WriteIniString(path, "S", "", "1"));
    EXPECT_FALSE(WriteIniString(path, "S", ";K", "1"));
    EXPECT_FALSE(WriteIniString(path, "S]", "K", "1"));
    EXPECT_FALSE(WriteIniString(path, "S\r", "K", "1"));
    // None of the refused writes touched the file.
    EXPECT_EQ(TempFolder::read(path), "[S]\nK=1\n");
}

TEST(SettingsIniFile, ReadsSeeEditsMadeBehindTheirBack) {
    TempFolder folder;
    std::string path = folder.write("edit.ini", "[S]\nK=1\n");
    EXPECT_EQ(ReadIniString(path, "S", "K", ""), "1");
    // The size is the same and the time probably falls within the same second, so the read must
    // not rely on a size-and-time check alone to notice the change.
    folder.write("edit.ini", "[S]\nK=2\n");  // same size, same second
    EXPECT_EQ(ReadIniString(path, "S", "K", ""), "2");
    std::filesystem::remove(path);
    EXPECT_EQ(ReadIniString(path, "S", "K", "gone"), "gone");
}

TEST(SettingsIniFile, DeleteRemovesOnlyThatKey) {
    TempFolder folder;
    std::string path = folder.write("d.ini", "[S]\nA=1\nB=2\n");
    // Lower-case names match the upper-case entries; only the A line goes, and its section stays.
    EXPECT_TRUE(settings::DeleteIniKey(path, "s", "a"));
    EXPECT_EQ(TempFolder::read(path), "[S]\nB=2\n");
    EXPECT_EQ(settings::ReadIniKeys(path, "S"), std::vector<std::string>{"B"});
}

// A writer killed at any moment leaves the old file or the new one, never a
// mixture or a truncated file.
TEST(SettingsIniFile, KilledWriterLeavesOldOrNewFile) {
    TempFolder folder;
    std::string path = folder.file("crash.ini");
    // Large values make each write take measurable time, so a kill often lands mid-write. The two
    // lengths differ, so a truncated or mixed file shows as a size mismatch.
    const std::string a(200000, 'a');
    const std::string b(100000, 'b');
    // The loop starts from a complete file holding the a value.
    ASSERT_TRUE(WriteIniString(path, "S", "K", a));
    // The delay before each kill grows by 0.7 ms per round, from 2 ms up to 15.3 ms in round 19,
    // so the kills land at different points of a write.
    for (int round = 0; round < 20; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop; only SIGKILL ends it. It writes b first (i = 0),
            // then alternates.
            for (int i = 0;; ++i) WriteIniString(path, "S", "K", i % 2 ? a : b);
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 700));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // After each kill, the file must hold exactly one of the two complete entries.
        std::string text = TempFolder::read(path);
        EXPECT_TRUE(text == "[S]\nK=" + a + "\n" || text == "[S]\nK=" + b + "\n")
            << "round " << round << ": " << text.size() << " bytes";
    }
}

// keytune-cli and Keytune edit the same settings file: an edit made by one
// program while the other edits must not be lost.
TEST(SettingsIniFile, EditsOfTwoProgramsAtOnceAreAllKept) {
    TempFolder folder;
    std::string path = folder.file("shared.ini");
    // Each child adds 60 distinct keys to the same section, so no edit overwrites another on
    // purpose.
    constexpr int kEdits = 60;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        // Child c writes P<c>_0 to P<c>_59 and exits with status 1 at the first failed write.
        if (children[c] == 0) {
            for (int i = 0; i < kEdits; ++i)
                if (!WriteIniString(path, "S", "P" + std::to_string(c) + "_" + std::to_string(i),
                                    "1"))
                    ::_exit(1);
            ::_exit(0);
        }
    }
    // Both children must exit normally with status 0.
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 120 keys must be present: a read-modify-write that overwrote the other program's edit would
    // lose keys.
    EXPECT_EQ(settings::ReadIniKeys(path, "S").size(), 2u * kEdits);
}

TEST(SettingsCIniFile, EmptyValueGivesNothingAtAll) {
    TempFolder folder;
    std::string path = folder.write("skin.ini", "[SCREEN]\nMain=bg.jpg\nMask=\n");
    settings::CIniFile ini(path);
    EXPECT_EQ(ini.GetString("SCREEN", "Main", "x"), "bg.jpg");
    // GetString returns an optional. A key that is present but empty gives nullopt, whatever the
    // default.
    EXPECT_EQ(ini.GetString("SCREEN", "Mask", "x"), std::nullopt);
    EXPECT_EQ(ini.GetString("SCREEN", "Link", "http://d"), "http://d");
    // An absent key with an empty default also gives nullopt, not an empty string.
    EXPECT_EQ(ini.GetString("SCREEN", "Link", ""), std::nullopt);

    std::string longPath = folder.write("long.ini", "[S]\nK=" + kLongValue + "\n");
    // CIniFile cuts at 2047 characters, not at the 259 of ReadIniString.
    EXPECT_EQ(settings::CIniFile(longPath).GetString("S", "K", "")->size(), 2047u);
    // A write through the same object is visible to its next GetString.
    ASSERT_TRUE(ini.WriteString("SCREEN", "Mask", "m.bmp"));
    EXPECT_EQ(ini.GetString("SCREEN", "Mask", ""), "m.bmp");
}

}  // namespace
