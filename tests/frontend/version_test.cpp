// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The version is declared once, by the build; the banner, xboard's myname,
// UCI's id name, --version, the manual page and the Debian package all
// carry that one version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/tolvane_session.h"

namespace {

const std::string NAME = "Tolvane " TOLVANE_VERSION_TEXT;

std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    EXPECT_TRUE(f.good()) << path;
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(Version, TheNameStringIsTheProjectVersionWithItsTag) {
    EXPECT_EQ(std::string(TOLVANE_VERSION_TEXT).rfind(TOLVANE_PROJECT_VERSION " ", 0), 0u) << TOLVANE_VERSION_TEXT;
}

// The banner line is the name alone: no origin address or path of the build.
TEST(Version, BannerMynameAndIdNameCarryIt) {
    TolvaneSession xboard;
    ASSERT_TRUE(xboard.Start());
    ASSERT_TRUE(xboard.WaitFor("# Opening book")) << xboard.Output();
    ASSERT_FALSE(xboard.Lines().empty());
    EXPECT_EQ(xboard.Lines()[0], "# " + NAME);
    xboard.Send("xboard");
    EXPECT_NE(xboard.Ask("protover 2").find("feature myname=\"" + NAME + "\"\n"), std::string::npos);

    TolvaneSession uci;
    ASSERT_TRUE(uci.Start());
    uci.Send("uci");
    ASSERT_TRUE(uci.WaitForLine("uciok")) << uci.Transcript();
    EXPECT_TRUE(uci.WaitForLine("id name " + NAME, 0)) << uci.Transcript();
}

TEST(Version, VersionOptionCarriesIt) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"--version"}));
    ASSERT_EQ(s.WaitExit(), 0);
    ASSERT_FALSE(s.Lines().empty());
    EXPECT_EQ(s.Lines()[0], NAME);
}

// The manual page as the build configures it from doc/tolvane.6.in.
TEST(Version, ManualPageCarriesIt) {
    const std::string page = ReadText(TOLVANE_BINARY_DIR "/tolvane.6");
    const std::string header = ".TH TOLVANE 6 ";
    ASSERT_EQ(page.rfind(header, 0), 0u) << page.substr(0, 80);
    const std::string th = page.substr(0, page.find('\n'));
    EXPECT_NE(th.find("\"" + NAME + "\""), std::string::npos) << th;
    EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder left unconfigured";
    // The one-line description names both protocols.
    const size_t name = page.find(".SH NAME\n");
    ASSERT_NE(name, std::string::npos);
    const std::string what = page.substr(name, page.find(".SH", name + 1) - name);
    EXPECT_NE(what.find("xboard"), std::string::npos) << what;
    EXPECT_NE(what.find("UCI"), std::string::npos) << what;
}

// The Debian package's version is the project's (a native package: no
// Debian revision, or one after a dash). A source tree shipped without its
// debian/ directory has no package version to compare.
TEST(Version, DebianChangelogCarriesIt) {
    const std::string path = TOLVANE_SOURCE_DIR "/debian/changelog";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    const std::string changelog = ReadText(path);
    const std::string first = changelog.substr(0, changelog.find('\n'));
    const std::string start = "tolvane (" TOLVANE_PROJECT_VERSION;
    ASSERT_EQ(first.rfind(start, 0), 0u) << first;
    ASSERT_GT(first.size(), start.size()) << first;
    EXPECT_NE(std::string(")-").find(first[start.size()]), std::string::npos) << first;
}
