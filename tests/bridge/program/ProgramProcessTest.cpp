#include "bridge/program/AnnouncementFiles.h"
#include "bridge/program/FakeInstance.h"
#include "bridge/program/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

// The built program, started the way an MCP client or a person at a terminal starts it: with its
// own HOME, bytes on standard input, and standard output and error read back afterwards.
namespace
{
    struct Run
    {
        int exitCode = -1;
        juce::String out, err;
    };

    juce::String quoted (const juce::String& text)
    {
        return "'" + text.replace ("'", "'\\''") + "'";
    }

    Run runProgram (const juce::File& home, const juce::String& arguments, const std::string& input)
    {
        const auto in = home.getChildFile ("stdin.bin"), out = home.getChildFile ("stdout.bin"), err = home.getChildFile ("stderr.bin");
        in.deleteFile();
        in.create();
        in.appendData (input.data(), input.size());

        const auto command = "HOME=" + quoted (home.getFullPathName()) + " " + quoted (GLANZWERK_BRIDGE_PROGRAM) + " " + arguments
                           + " < " + quoted (in.getFullPathName()) + " > " + quoted (out.getFullPathName())
                           + " 2> " + quoted (err.getFullPathName());
        const auto status = std::system (command.toRawUTF8());

        Run run;
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        run.out = out.loadFileAsString();
        run.err = err.loadFileAsString();
        return run;
    }

    juce::File announcementFolderOf (const juce::File& home)
    {
        return home.getChildFile (".config/Brannvik Audio/Glanzwerk/Bruecke");
    }
} // namespace

TEST (ProgramProcess, CommandLineOptionsPrintTheirTextAndExitCode)
{
    TestFolder home;
    const auto usage = "Aufruf: glanzwerk-bridge [--instanzen | --version]\nOhne Argument laeuft der MCP-Server ueber stdin/stdout.\n";
    const auto listing = "Bruecken-Ordner: " + announcementFolderOf (home.folder).getFullPathName()
                       + "\n  keine Instanz angemeldet (im Plugin KI-Bruecke einschalten)\n";

    const struct
    {
        const char* arguments;
        int exitCode;
        juce::String out, err;
    } cases[] = {
        { "--version", 0, "glanzwerk-bridge 1.0.1\n", "" },
        { "--version --hilfe", 0, "glanzwerk-bridge 1.0.1\n", "" }, // only the first argument counts
        { "--hilfe", 2, "", usage },
        { "-", 2, "", usage },
        { "--instanzen", 0, listing, "" },
    };

    for (const auto& c : cases)
    {
        const auto run = runProgram (home.folder, c.arguments, "");
        EXPECT_EQ (run.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ (run.out, c.out) << c.arguments;
        EXPECT_EQ (run.err, c.err) << c.arguments;
    }

    // Neither option creates anything in the user's folders.
    EXPECT_FALSE (home.folder.getChildFile (".config").exists());
}

TEST (ProgramProcess, ServerAnswersEachInputLineOnOneOutputLine)
{
    TestFolder home;
    const std::string input = "\n"
                              "   \n"
                              "{}\n"
                              "[1\n"
                              "{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"ping\"}\r\n"
                              "{\"jsonrpc\": \"2.0\", \"method\": \"notifications/initialized\"}\n"
                              "[{\"jsonrpc\": \"2.0\", \"id\": 2, \"method\": \"ping\"}, {\"jsonrpc\": \"2.0\", \"method\": \"x\"}]\n"
                              "[{\"jsonrpc\": \"2.0\", \"method\": \"x\"}, {\"jsonrpc\": \"2.0\", \"method\": \"y\"}]\n"
                              "{\"jsonrpc\": \"2.0\", \"id\": \"z\", \"method\": \"gibtsnicht\"}\n"
                              "{\"jsonrpc\": \"2.0\", \"id\": 3, \"method\": \"ping\"}"; // no line end at the very end

    for (const auto* arguments : { "", "''" }) // no argument, or an empty one
    {
        const auto run = runProgram (home.folder, arguments, input);

        EXPECT_EQ (run.exitCode, 0);
        EXPECT_EQ (run.err, "glanzwerk-bridge 1.0.1 bereit (MCP ueber stdio)\n");

        juce::StringArray lines;
        lines.addTokens (run.out, "\n", "");
        ASSERT_EQ (lines.size(), 6) << run.out; // five replies and the empty rest after the last "\n"
        EXPECT_TRUE (lines[0].startsWith (R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32700, "message": "Parse error: )")) << lines[0];
        EXPECT_EQ (lines[1], R"({"jsonrpc": "2.0", "id": 1, "result": {}})");
        EXPECT_EQ (lines[2], R"([{"jsonrpc": "2.0", "id": 2, "result": {}}])");
        EXPECT_EQ (lines[3], R"({"jsonrpc": "2.0", "id": "z", "error": {"code": -32601, "message": "Method not found: gibtsnicht"}})");
        EXPECT_EQ (lines[4], R"({"jsonrpc": "2.0", "id": 3, "result": {}})");
        EXPECT_EQ (lines[5], "");
        EXPECT_FALSE (run.out.contains ("\r"));
    }
}

TEST (ProgramProcess, ToolCallsFindInstancesAnnouncedInTheUsersApplicationData)
{
    TestFolder home;
    FakeInstance live (FakeInstance::Behaviour::answer, FakeInstance::answering (juce::JSON::parse (R"({"lufs_integriert": -14.1})")));
    const auto deadPort = FakeInstance::unusedPort();
    const auto folder = announcementFolderOf (home.folder);
    writeAnnouncement (folder, makeAnnouncement ("aaaa0001", live.port(), FakeInstance::token, "Master"));
    const auto dead = writeAnnouncement (folder, makeAnnouncement ("bbbb0002", deadPort, FakeInstance::token, "Master alt"));

    const auto run = runProgram (home.folder, "",
                                 R"({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"clientInfo": {"name": "Pipe"}}})" "\n"
                                 R"({"jsonrpc": "2.0", "id": 2, "method": "tools/call", "params": {"name": "analyse", "arguments": {"instanz": "master"}}})" "\n");

    juce::StringArray lines;
    lines.addLines (run.out);
    ASSERT_GE (lines.size(), 2) << run.out;

    const auto reply = juce::JSON::parse (lines[1]);
    EXPECT_EQ (reply["id"], juce::var (2));
    EXPECT_FALSE (static_cast<bool> (reply["result"]["isError"])) << lines[1];
    EXPECT_EQ (juce::JSON::parse (reply["result"]["content"][0]["text"].toString())["lufs_integriert"], juce::var (-14.1));
    EXPECT_EQ (juce::JSON::parse (juce::String (live.requests().at (0)))["client"].toString(), "Pipe");
    EXPECT_FALSE (dead.exists());

    const auto listing = runProgram (home.folder, "--instanzen", "");
    EXPECT_TRUE (listing.out.contains ("  aaaa0001  Port " + juce::String (live.port()) + "  Spur 'Master'  erreichbar\n")) << listing.out;
}

TEST (ProgramProcess, AClosedStandardOutputDoesNotKillTheProgram)
{
    TestFolder home;
    const auto in = home.folder.getChildFile ("ping.txt");
    in.replaceWithText ("{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"ping\"}\n");

    // The reader ("true") is gone before the first reply is written: the write fails, and the
    // program still runs to the end of its input and exits normally.
    const auto command = "bash -c " + quoted ("(sleep 0.3; cat " + quoted (in.getFullPathName()) + ") | HOME="
                                              + quoted (home.folder.getFullPathName()) + " " + quoted (GLANZWERK_BRIDGE_PROGRAM)
                                              + " 2>/dev/null | true; exit ${PIPESTATUS[1]}");
    const auto status = std::system (command.toRawUTF8());

    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
}
