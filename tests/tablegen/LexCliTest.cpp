// `tablegen lex` as a maintainer runs it: a table for a good file, and for a
// bad one a message with file, line and reason, exit status 1 and no table.
#include "lex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test runs the built program through the shell and judges it by exit status and error text,
// which Tablegen returns together. The fixture makes a directory named after the process id, where
// inputs are written and tables looked for, and removes it after the test. The first test also
// runs the generator's phases in process, to compare their bytes with the file the program wrote.
struct Outcome {
    int status;
    std::string errors;
};

Outcome Tablegen(const std::string& args)
{
    fs::path err = fs::temp_directory_path() / ("tablegen_err_" + std::to_string(::getpid()));
    std::string command = std::string(KS_TABLEGEN) + " " + args + " 2>" + err.string();
    int raw = std::system(command.c_str());
    std::ifstream in(err);
    std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(err);
    // The result of std::system is a wait status, not an exit code, so it has to be unpacked. The
    // -1 for a run that did not exit normally matches no status the tests expect.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, errors};
}

class TablegenLex : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("tablegen_cli_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text)
    {
        fs::path p = dir_ / name;
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the program opens it.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

    fs::path dir_;
};

TEST_F(TablegenLex, WritesTheTable)
{
    std::string out = (dir_ / "c.dfa").string();
    Outcome r = Tablegen(std::string("lex ") + KS_C_TOKENS + " " + out);
    EXPECT_EQ(r.status, 0) << r.errors;
    // The same bytes as the generator's phases give when run in process.
    std::ifstream in(out, std::ios::binary);
    std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    using namespace tablegen::lex;
    EXPECT_EQ(written, WriteScannerTable(GenerateLists(ReadTokenSet(KS_C_TOKENS))));
}

TEST_F(TablegenLex, BadInputGivesAClearErrorAndNoTable)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"list 0\nrule a 1 accept 0 [a-z\n", ":2: unterminated class"},
        {"list 0\nrule word 1 accept 0 [a-z]+\nrule if 2 accept 0 \"if\"\n",
         ":3: rules 'word' (line 2, token 1) and 'if' (line 3, token 2) both match \"if\" and no tie-break settles it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string in = Write("bad.tok", c.text);
        fs::path out = dir_ / "bad.dfa";
        Outcome r = Tablegen("lex " + in + " " + out.string());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find("tablegen: " + in + c.message), std::string::npos) << r.errors;
        EXPECT_FALSE(fs::exists(out));
        // The one entry allowed is bad.tok, which the second case overwrites. A partial table left
        // under another name would raise the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "stray files";
    }
}

TEST_F(TablegenLex, WrongArgumentsShowUsage)
{
    Outcome r = Tablegen("lex only-one-argument");
    // Status 2 means a wrong command line, apart from the 1 for a bad token set.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("usage: tablegen lex <token-set file> <out.dfa>"), std::string::npos) << r.errors;
    r = Tablegen("frobnicate");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("unknown subcommand 'frobnicate'"), std::string::npos) << r.errors;
}

}  // namespace
