/*
 * Runs the built bridge program as its own process under a temporary HOME, the way a client or a
 * shell would start it, and checks its options, its line-per-reply server loop, and what it does
 * when announced instances are live, dead, out of network reach or in a folder owned by someone
 * else, or when threads, output or memory are constrained. runProgram writes the input to a file
 * and runs one shell command that sends stdin, stdout and stderr through files in that HOME,
 * optionally behind a launcher such as unshare. RunningProgram instead keeps the process alive on
 * two pipes, so replies can be read between writes and its peak memory sampled. Tests whose
 * condition the machine cannot create skip themselves.
 */
#include "bridge/program/AnnouncementFiles.h"
#include "bridge/program/FakeInstance.h"
#include "bridge/program/TestFolder.h"
#include "helpers/ForeignOwner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>
#include <unistd.h>
#include <sys/wait.h>

// The built program, started the way an MCP client or a person at a terminal starts it: with its
// own HOME, bytes on standard input, and standard output and error read back afterwards.
namespace
{
    // exitCode stays -1 when the shell did not exit normally, for example when it was killed by a
    // signal.
    struct Run
    {
        int exitCode = -1;
        juce::String out, err;
    };

    // Single-quotes text for the shell, closing and reopening the quotes around each embedded
    // quote: it's becomes 'it'\''s'.
    juce::String quoted (const juce::String& text)
    {
        return "'" + text.replace ("'", "'\\''") + "'";
    }

    // The input is written as raw bytes, so invalid UTF-8 or a missing final newline reaches the
    // program exactly as given. The file is deleted first because appendData would otherwise add
    // to the previous run's input.
    juce::File writeInput (const juce::File& home, const std::string& input)
    {
        const auto in = home.getChildFile ("stdin.bin");
        in.deleteFile();
        in.create();
        in.appendData (input.data(), input.size());
        return in;
    }

    /** Runs the program on the input already written by writeInput; through `launcher` (a
        command line the program's own is appended to) when one is given. */
    Run runProgramOnInput (const juce::File& home, const juce::String& arguments, const juce::String& launcher = {})
    {
        const auto in = home.getChildFile ("stdin.bin"), out = home.getChildFile ("stdout.bin"), err = home.getChildFile ("stderr.bin");

        // The HOME assignment applies only to this command. The launcher sits between the
        // assignment and the program, so "unshare -n" receives the environment and starts the
        // program inside its own namespace.
        const auto command = "HOME=" + quoted (home.getFullPathName()) + " " + launcher + " " + quoted (GLANZWERK_BRIDGE_PROGRAM) + " " + arguments
                           + " < " + quoted (in.getFullPathName()) + " > " + quoted (out.getFullPathName())
                           + " 2> " + quoted (err.getFullPathName());
        const auto status = std::system (command.toRawUTF8());

        Run run;
        // std::system returns a wait status, and only a normal exit carries a code.
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        run.out = out.loadFileAsString();
        run.err = err.loadFileAsString();
        return run;
    }

    Run runProgram (const juce::File& home, const juce::String& arguments, const std::string& input,
                    const juce::String& launcher = {})
    {
        writeInput (home, input);
        return runProgramOnInput (home, arguments, launcher);
    }

    juce::File announcementFolderOf (const juce::File& home)
    {
        // The announcement folder the program is expected to use under the given HOME.
        return home.getChildFile (".config/Brannvik Audio/Glanzwerk/Bruecke");
    }
} // namespace

TEST (ProgramProcess, CommandLineOptionsPrintTheirTextAndExitCode)
{
    TestFolder home;
    const auto usage = "Aufruf: glanzwerk-bridge [--instanzen | --version | --help]\nOhne Argument laeuft der MCP-Server ueber stdin/stdout.\n";
    const auto listing = "Bruecken-Ordner: " + announcementFolderOf (home.folder).getFullPathName()
                       + "\n  keine Instanz angemeldet (im Plugin KI-Bruecke einschalten)\n";

    // --help and -h print the usage to stdout and exit with 0. An unknown option, even a lone '-',
    // prints it to stderr and exits with 2.
    const struct
    {
        const char* arguments;
        int exitCode;
        juce::String out, err;
    } cases[] = {
        { "--version", 0, "glanzwerk-bridge " GLANZWERK_PROJECT_VERSION "\n", "" },
        { "--version --hilfe", 0, "glanzwerk-bridge " GLANZWERK_PROJECT_VERSION "\n", "" }, // only the first argument counts
        { "--help", 0, usage, "" },
        { "-h", 0, usage, "" },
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
    // Of these ten lines, five give no output: the blank line, the whitespace line, the empty
    // object, the notification and the batch of notifications. The other five each give one line,
    // starting with the parse error for "[1".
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
        // The ready notice goes to stderr, which leaves stdout for JSON-RPC alone.
        EXPECT_EQ (run.err, "glanzwerk-bridge " GLANZWERK_PROJECT_VERSION " bereit (MCP ueber stdio)\n");

        juce::StringArray lines;
        // Splitting on "\n" alone would leave a "\r" inside a line, and the last check rules that
        // out.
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
    // One instance answers every request with a fixed object; the second announcement points at a
    // port where nothing listens.
    FakeInstance live (FakeInstance::Behaviour::answer, FakeInstance::answering (juce::JSON::parse (R"({"lufs_integriert": -14.1})")));
    const UnusedPort deadPort;
    const auto folder = announcementFolderOf (home.folder);
    writeAnnouncement (folder, makeAnnouncement ("aaaa0001", live.port(), FakeInstance::token, "Master"));
    // Both tracks contain "Master", yet the request is expected to succeed with the live
    // instance's data and the dead instance's announcement file to be gone afterwards.
    const auto dead = writeAnnouncement (folder, makeAnnouncement ("bbbb0002", deadPort.port(), FakeInstance::token, "Master alt"));

    const auto run = runProgram (home.folder, "",
                                 R"({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"clientInfo": {"name": "Pipe"}}})" "\n"
                                 R"({"jsonrpc": "2.0", "id": 2, "method": "tools/call", "params": {"name": "analyse", "arguments": {"instanz": "master"}}})" "\n");

    juce::StringArray lines;
    lines.addLines (run.out);
    ASSERT_GE (lines.size(), 2) << run.out;

    const auto reply = juce::JSON::parse (lines[1]);
    EXPECT_EQ (reply["id"], juce::var (2));
    EXPECT_FALSE (static_cast<bool> (reply["result"]["isError"])) << lines[1];
    // The tool text carries the instance's answer as JSON text, so it is parsed a second time.
    EXPECT_EQ (juce::JSON::parse (reply["result"]["content"][0]["text"].toString())["lufs_integriert"], juce::var (-14.1));
    // The client name sent with initialize shows up in the request the instance received.
    EXPECT_EQ (juce::JSON::parse (juce::String (live.requests().at (0)))["client"].toString(), "Pipe");
    EXPECT_FALSE (dead.exists());

    const auto listing = runProgram (home.folder, "--instanzen", "");
    EXPECT_TRUE (listing.out.contains ("  aaaa0001  Port " + juce::String (live.port()) + "  Spur 'Master'  erreichbar\n")) << listing.out;
}

TEST (ProgramProcess, InANetworkNamespaceOfItsOwnTheProgramDeletesNoAnnouncementAndSaysWhy)
{
    // A sandboxed client without network starts the program where no port of the instances can
    // be seen. Making such a namespace takes root (or a kernel that lets users do it).
    if (std::system ("unshare -n true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "this kernel does not let this user make a network namespace (unshare -n)";

    TestFolder home;
    FakeInstance live (FakeInstance::Behaviour::answer, FakeInstance::answering ("da"));
    const UnusedPort deadPort;
    const auto folder = announcementFolderOf (home.folder);
    const auto liveFile = writeAnnouncement (folder, makeAnnouncement ("aaaa0001", live.port(), FakeInstance::token, "Master"));
    const auto deadFile = writeAnnouncement (folder, makeAnnouncement ("bbbb0002", deadPort.port(), FakeInstance::token, "Alt"));
    const std::string calls = R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "analyse"}})" "\n"
                              R"({"jsonrpc": "2.0", "id": 2, "method": "tools/call", "params": {"name": "instanzen"}})" "\n";
    const auto unseen = "Glanzwerk-Instanzen sind angemeldet, aber von diesem Programm aus nicht erreichbar: es sieht ihre "
                        "Ports nicht (laeuft es in einer Sandbox oder einem eigenen Netzwerk-Namensraum?). Die Anmeldungen "
                        "bleiben bestehen; die Bruecke ohne diese Abschottung starten.";

    // Inside unshare -n, neither port can be reached. Both calls must say so rather than treat the
    // instances as gone.
    const auto sandboxed = runProgram (home.folder, "", calls, "unshare -n");
    juce::StringArray lines;
    lines.addLines (sandboxed.out.trim());
    ASSERT_EQ (lines.size(), 2) << sandboxed.out << sandboxed.err;

    for (const auto& line : lines)
    {
        const auto reply = juce::JSON::parse (line);
        EXPECT_TRUE (static_cast<bool> (reply["result"]["isError"])) << line;
        EXPECT_EQ (reply["result"]["content"][0]["text"].toString(), unseen) << line;
    }

    EXPECT_TRUE (liveFile.existsAsFile()) << "a live instance out of sight keeps its announcement";
    EXPECT_TRUE (deadFile.existsAsFile()) << "from there nothing tells that an instance is gone";

    const auto listing = runProgram (home.folder, "--instanzen", "", "unshare -n");
    // The listing marks the live instance as not reachable and names a different or unknown
    // network namespace as the cause.
    EXPECT_TRUE (listing.out.contains ("  aaaa0001  Port " + juce::String (live.port()) + "  Spur 'Master'  nicht erreichbar: ")) << listing.out;
    EXPECT_TRUE (listing.out.contains ("anderer oder unbekannter Netzwerk-Namensraum")) << listing.out;
    EXPECT_TRUE (liveFile.existsAsFile());

    // A client beside the instance still reaches it; it alone can tell the dead one is gone.
    const auto beside = runProgram (home.folder, "", calls.substr (0, calls.find ('\n') + 1));
    // Only the first line, the analyse call without an instance, is sent. Its reply is the live
    // instance's answer, and the dead announcement is removed.
    EXPECT_EQ (juce::JSON::parse (beside.out.trim())["result"]["content"][0]["text"].toString(), "\"da\"") << beside.out;
    EXPECT_TRUE (liveFile.existsAsFile());
    EXPECT_FALSE (deadFile.exists());
}

TEST (ProgramProcess, AnAnnouncementFolderOfAnotherUserIsRefusedByName)
{
    TestFolder home;
    FakeInstance planted (FakeInstance::Behaviour::answer, FakeInstance::answering (juce::JSON::parse (R"({"von": "fremd"})")));
    const auto folder = announcementFolderOf (home.folder);
    writeAnnouncement (folder, makeAnnouncement ("0badf00d", planted.port(), FakeInstance::token, "Master"));

    if (! giveToNobody (folder))
        GTEST_SKIP() << "only root can hand a folder to another user";

    // The refusal names the folder by its full path; only the start of each reply is compared.
    const auto refusal = juce::String::fromUTF8 ("Der Ordner »") + folder.getFullPathName()
                       + juce::String::fromUTF8 ("« gehört einem anderen Benutzer und wird nicht benutzt.");
    const auto run = runProgram (home.folder, "",
                                 R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "analyse"}})" "\n"
                                 R"({"jsonrpc": "2.0", "id": 2, "method": "tools/call", "params": {"name": "instanzen"}})" "\n");

    juce::StringArray lines;
    lines.addLines (run.out.trimEnd());
    ASSERT_EQ (lines.size(), 2) << run.out;

    // Tool calls run side by side, so their replies may come in either order.
    std::set<int> ids;

    for (const auto& line : lines)
    {
        const auto reply = juce::JSON::parse (line);
        ids.insert (static_cast<int> (reply["id"]));
        EXPECT_TRUE (static_cast<bool> (reply["result"]["isError"])) << line;
        EXPECT_TRUE (reply["result"]["content"][0]["text"].toString().startsWith (refusal)) << line;
    }

    EXPECT_EQ (ids, (std::set<int> { 1, 2 }));

    // The planted instance must never receive a request, and the folder must still be owned by the
    // other user when the program is done.
    EXPECT_TRUE (planted.requests().empty());
    EXPECT_TRUE (isOwnedByNobody (folder));

    const auto listing = runProgram (home.folder, "--instanzen", "");
    EXPECT_TRUE (listing.out.contains (refusal)) << listing.out;
    // The listing refuses the folder as well, and so the planted id never appears in it.
    EXPECT_FALSE (listing.out.contains ("0badf00d")) << listing.out;
}

TEST (ProgramProcess, UnderAProcessLimitThatRefusesThreadsEveryCallIsAnsweredWithItsIdAndTheProgramEndsNormally)
{
    // The limit binds only a user other than root: the program runs as a user id of its own that
    // runs nothing else, so a limit of one process leaves it no second thread.
    if (::geteuid() != 0 || ! juce::File ("/usr/bin/setpriv").existsAsFile())
        GTEST_SKIP() << "only root can start the program as another user (with setpriv)";

    TestFolder home;
    // A user id from 3000000 upward, offset by this process's id so that concurrent runs rarely
    // share one.
    const auto uid = juce::String (3000000 + (int) (::getpid() % 1000000));
    const auto in = writeInput (home.folder,
                                R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "analyse"}})" "\n"
                                R"({"jsonrpc": "2.0", "id": 2, "method": "ping"})" "\n"
                                R"([{"jsonrpc": "2.0", "id": 3, "method": "tools/call", "params": {"name": "instanzen"}}, )"
                                R"({"jsonrpc": "2.0", "id": 4, "method": "ping"}])" "\n");
    const auto out = home.folder.getChildFile ("stdout.bin");
    // ulimit -u 1 is set in the shell and passes through setpriv and exec to the program. Running
    // as the new user, the program is already that user's one process, so every thread it tries to
    // start is refused.
    const auto command = "bash -c " + quoted ("ulimit -u 1 && HOME=" + quoted (home.folder.getFullPathName())
                                              + " exec setpriv --reuid=" + uid + " --regid=" + uid + " --clear-groups "
                                              + quoted (GLANZWERK_BRIDGE_PROGRAM) + " < " + quoted (in.getFullPathName())
                                              + " > " + quoted (out.getFullPathName()) + " 2>/dev/null");
    const auto status = std::system (command.toRawUTF8());

    ASSERT_TRUE (WIFEXITED (status)) << "the program was killed (status " << status << ")";
    EXPECT_EQ (WEXITSTATUS (status), 0);

    // Each tool call is refused with this tool error under its own id, while each ping still gets
    // its normal result. In the batch, both replies keep their order.
    const auto refused = R"({"content": [{"type": "text", "text": "Anfrage nicht gestartet: das System erlaubt gerade )"
                         R"(keinen weiteren Thread"}], "isError": true})";
    juce::StringArray lines;
    lines.addLines (out.loadFileAsString().trimEnd());
    EXPECT_EQ (lines, juce::StringArray (juce::String (R"({"jsonrpc": "2.0", "id": 1, "result": )") + refused + "}",
                                         R"({"jsonrpc": "2.0", "id": 2, "result": {}})",
                                         juce::String (R"([{"jsonrpc": "2.0", "id": 3, "result": )") + refused
                                             + R"(}, {"jsonrpc": "2.0", "id": 4, "result": {}}])"));
}

TEST (ProgramProcess, AClosedStandardOutputDoesNotKillTheProgram)
{
    TestFolder home;
    const auto in = home.folder.getChildFile ("ping.txt");
    in.replaceWithText ("{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"ping\"}\n");

    // Standard output is a pipe whose reader is gone before the program starts (a named pipe
    // opened for writing while a reader held it, then the reader closed): the first reply's write
    // fails, and the program still runs to the end of its input and exits normally.
    const auto pipe = home.folder.getChildFile ("ausgabe").getFullPathName();
    // The fifo is opened read-write on fd 4 so that opening it for writing on fd 5 does not block.
    // Closing fd 4 then leaves the pipe with no reader, and the program inherits fd 5 as its
    // stdout.
    const auto command = "bash -c " + quoted ("mkfifo " + quoted (pipe) + " && exec 4<>" + quoted (pipe) + " 5>" + quoted (pipe)
                                              + " && exec 4<&- && HOME=" + quoted (home.folder.getFullPathName()) + " exec "
                                              + quoted (GLANZWERK_BRIDGE_PROGRAM) + " <" + quoted (in.getFullPathName())
                                              + " >&5 2>/dev/null");
    const auto status = std::system (command.toRawUTF8());

    // Had the program died of SIGPIPE on the failing write, WIFEXITED would be false here.
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
}

namespace
{
    /** The built program in server mode on two pipes, for feeding it line by line and watching
        its size while it runs. */
    class RunningProgram
    {
    public:
        // If a pipe cannot be created, the constructor returns with pid and both descriptors at
        // -1.
        explicit RunningProgram (const juce::File& home)
        {
            int toProgram[2], fromProgram[2];

            if (::pipe (toProgram) != 0 || ::pipe (fromProgram) != 0)
                return;

            pid = ::fork();

            // In the child, the pipe ends become stdin and stdout, the unused ends are closed, and
            // execl replaces the process with the program. 127 is the shell's code for a command
            // that could not be run.
            if (pid == 0)
            {
                ::dup2 (toProgram[0], 0);
                ::dup2 (fromProgram[1], 1);
                ::close (toProgram[1]);
                ::close (fromProgram[0]);
                ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
                ::execl (GLANZWERK_BRIDGE_PROGRAM, GLANZWERK_BRIDGE_PROGRAM, (char*) nullptr);
                ::_exit (127);
            }

            ::close (toProgram[0]);
            ::close (fromProgram[1]);
            input = toProgram[1];
            output = fromProgram[0];
        }

        // Closing the input first gives the program end of input, so it can finish and waitpid
        // returns instead of waiting forever.
        ~RunningProgram()
        {
            if (input >= 0)
                ::close (input);

            if (output >= 0)
                ::close (output);

            if (pid > 0)
                ::waitpid (pid, nullptr, 0);
        }

        /** Writes the bytes from a thread of its own (the program may answer before it read them
            all); they must stay alive until the thread is joined. */
        std::thread write (const std::string& text)
        {
            // The lambda keeps a reference to text. A failed write, for instance once the program
            // has gone, ends the thread early.
            return std::thread ([this, &text]
            {
                for (std::size_t sent = 0; sent < text.size();)
                {
                    const auto n = ::write (input, text.data() + sent, text.size() - sent);

                    if (n <= 0)
                        return;

                    sent += (std::size_t) n;
                }
            });
        }

        std::string readLine()
        {
            std::string line;
            char c;

            // Reads one byte at a time so that nothing past the newline is consumed. On end of
            // file or error it returns whatever it has gathered.
            while (::read (output, &c, 1) == 1 && c != '\n')
                line.push_back (c);

            return line;
        }

        /** The program's peak resident size so far, in kB. */
        long peakResidentKb() const
        {
            const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
            // VmHWM in the process's status file is the peak resident set, given in kB.
            return status.fromFirstOccurrenceOf ("VmHWM:", false, false).trim().getLargeIntValue();
        }

    private:
        pid_t pid = -1;
        int input = -1, output = -1;
    };
} // namespace

TEST (ProgramProcess, HostileInputLinesGetAnErrorEachInBoundedTimeAndMemory)
{
    TestFolder home;
    const std::string ping = "{\"jsonrpc\": \"2.0\", \"id\": 7, \"method\": \"ping\"}\n";
    const std::string pong = R"({"jsonrpc": "2.0", "id": 7, "result": {}})";

    RunningProgram program (home.folder);
    // The peak memory after this first ping is the baseline that the final check compares against.
    program.write (ping).join();
    ASSERT_EQ (program.readLine(), pong);
    const auto idleKb = program.peakResidentKb();
    ASSERT_GT (idleKb, 0);

    std::string manyKeys = "{";

    // 200000 keys, far past the 1000-entry limit, in a line of a few megabytes.
    for (int i = 0; i < 200000; ++i)
        manyKeys += (i ? ",\"" : "\"") + std::to_string (i) + "\":0";

    // JSON that breaks a limit is an invalid request; text that is no JSON a parse error. Neither
    // has an id of its own here.
    const std::string invalidRequest = R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32600, "message": "Invalid Request: )";
    const std::string parseError = R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32700, "message": "Parse error: )";

    const struct
    {
        const char* name;
        std::string line;
        const std::string& expectedStart;
    } cases[] = {
        { "100000 deep", std::string (100000, '[') + std::string (100000, ']') + "\n" + ping, invalidRequest },
        { "200000 keys", manyKeys + "}\n" + ping, invalidRequest },
        { "64 MiB", "[" + std::string (64u << 20, '1') + "]\n" + ping, parseError },
        { "ends in '-'", "[1,-\n" + ping, parseError },
        { "ends in '-' alone", "-\n" + ping, parseError },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto started = std::chrono::steady_clock::now();
        // The write runs on its own thread, because a blocking write of 64 MiB here would keep
        // readLine from running while the program has already answered.
        auto writer = program.write (c.line);
        const auto reply = program.readLine();
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

        EXPECT_EQ (reply.substr (0, c.expectedStart.size()), c.expectedStart);
        // A watchdog only, ten times what the largest line takes on two busy cores (some 10 s);
        // that every line is refused with its own error and the program keeps serving is the check.
        EXPECT_LT (seconds, 120.0);
        EXPECT_EQ (program.readLine(), pong) << "the program keeps serving";
        writer.join();
    }

    // Peak memory may grow by less than 64 MiB over the baseline, although one input line alone is
    // that large, so that line was never kept in memory as a whole.
    EXPECT_LT (program.peakResidentKb() - idleKb, 64 * 1024) << "idle " << idleKb << " kB";
}
