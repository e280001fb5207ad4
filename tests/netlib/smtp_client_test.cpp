// MailSMTP against aiosmtpd with the project's storing handler
// (tests/servers/smtp_store.py).
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/netlib/ftp_servers.h"
#include "tests/netlib/trovel_test.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

using Lines = std::vector<std::string>;

TempDir& MailDir() {
    static TempDir dir;
    return dir;
}

// The directory where the server stores what it accepts.
std::string StoreDir() {
    return MailDir().file("store");
}

// The port of aiosmtpd on 127.0.0.1.
const std::string& SmtpPort() {
    static std::string port = [] {
        // The directory must exist before the server stores in it and before StoredMessages()
        // lists it. The call also creates MailDir() ahead of the server, so at exit the server is
        // destroyed first.
        std::filesystem::create_directory(StoreDir());
        int number = FreeLoopbackPort();
        // PYTHONPATH lets Python find the smtp_store module, and -n keeps aiosmtpd from switching
        // to another user, which would need root.
        static ServerProcess server(
            {"/usr/bin/python3", "-m", "aiosmtpd", "-n", "-l",
             "127.0.0.1:" + std::to_string(number), "-c", "smtp_store.Store", StoreDir()},
            MailDir().file("smtp.log"), {"PYTHONPATH=" GTRX_SOURCE_DIR "/tests/servers"});
        server.startAndWait(number);
        return std::to_string(number);
    }();
    return port;
}

size_t StoredMessages() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(StoreDir())) {
        // Adds 1 for each .eml file. The .envelope file stored beside each message isn't counted.
        count += entry.path().extension() == ".eml";
    }
    return count;
}

// Lines that begin with a dot, one of them a dot alone, which would end the
// data unless stuffed; the rest after it would be taken for commands.
const std::string kMessage =
    "From: gatherer@example.org\r\nTo: admin@example.org\r\nSubject: Run report\r\n\r\n"
    "First line.\r\n.A line that starts with a dot.\r\n.\r\nQUIT\r\n" +
    std::string(900, 'x') + "\r\n\r\nLast line.\r\n";

class SmtpClientTest : public TrovelTest {
  protected:
    void SetUp() override {
        TrovelTest::SetUp();
        // Starts the server if no test has done so yet, since tests call StoredMessages() before
        // they mail anything.
        SmtpPort();
        // Written anew for each test, because one of them deletes it.
        WriteFile(messagePath, kMessage);
        trovel.SetProgressMeterHwnd(progress.handle());
    }

    int Mail(const char* sender, const char* recipient, const std::string& port = SmtpPort()) {
        // MailSMTP takes the server's address from the record, so host and port are filled in
        // after it is emptied.
        record = {};
        strcpy(record.host, "127.0.0.1");
        strcpy(record.port, port.c_str());
        return trovel.MailSMTP(&record, sender, recipient, messagePath.c_str());
    }

    TempDir dir;
    // Needs dir, which must therefore stay declared before it.
    std::string messagePath = dir.file("message");
    RecordingWindow progress;
};

TEST_F(SmtpClientTest, DeliversTheMessageIntact) {
    // The store is shared by all tests, so they compare with the count at their start.
    size_t stored = StoredMessages();
    CommandTrace trace(trovel);
    ASSERT_EQ(Mail("gatherer@example.org", "admin@example.org"), 1);
    EXPECT_STREQ(record.scheme, "SMTP");
    EXPECT_EQ(record.internalType, 49);

    ASSERT_EQ(StoredMessages(), stored + 1);
    // The files are numbered from 1: with two messages stored, the next is 3.eml.
    std::string base = StoreDir() + "/" + std::to_string(stored + 1);
    // The server undoes the dot-stuffing: the message arrives as it was.
    EXPECT_EQ(ReadFile(base + ".eml"), kMessage);
    EXPECT_EQ(ReadFile(base + ".envelope"), "gatherer@example.org\nadmin@example.org\n");

    EXPECT_EQ(trace.sent(), (Lines{"HELO 127.0.0.1", "RSET", "MAIL FROM:<gatherer@example.org>",
                                   "RCPT TO:<admin@example.org>", "DATA", "QUIT"}));
    // The window shows the addresses with a space after the colon, unlike the commands really
    // sent. The final " " blanks the status line.
    EXPECT_EQ(progress.texts(TROVEL_STATUS_TEXT_MESSAGE),
              (Lines{"Connecting to: 127.0.0.1", "HELO 127.0.0.1", "RSET",
                     "MAIL FROM: <gatherer@example.org>", "RCPT TO: <admin@example.org>", "DATA",
                     "QUIT", " "}));
    EXPECT_TRUE(progress.errorIds().empty());
}

TEST_F(SmtpClientTest, FailuresAfterTheGreetingReportError31) {
    struct Failure {
        std::string what;
        const char* recipient;
        bool messageFile;
        std::vector<uintptr_t> errors;
    };
    // The third address would add a second recipient if it were sent as it stands.
    const Failure failures[] = {
        {"refused recipient", "refused@example.org", true, {31}},
        {"missing message file", "admin@example.org", false, {20, 31}},
        {"line break in an address",
         "admin@example.org>\r\nRCPT TO:<other@example.org",
         true,
         {31}},
    };
    size_t stored = StoredMessages();
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        if (!failure.messageFile) {
            // The file stays missing for the next case as well. That case expects 31 without 20,
            // so the address has to be refused before the file is opened.
            std::filesystem::remove(messagePath);
        }
        progress.clear();
        EXPECT_EQ(Mail("gatherer@example.org", failure.recipient), 0);
        EXPECT_EQ(progress.errorIds(), failure.errors);
        EXPECT_EQ(progress.texts(TROVEL_ERROR_TEXT_MESSAGE).back(),
                  "An error was encountered while sending mail.");
        EXPECT_EQ(progress.texts(TROVEL_STATUS_TEXT_MESSAGE).back(), " ");
    }
    EXPECT_EQ(StoredMessages(), stored);
}

TEST_F(SmtpClientTest, AServerThatDoesNotAnswerReportsOnlyTheConnection) {
    EXPECT_EQ(Mail("a@example.org", "b@example.org", std::to_string(FreeLoopbackPort())), 0);
    // Just the connection error: 31 is reported only once the server has greeted.
    EXPECT_EQ(progress.errorIds(), (std::vector<uintptr_t>{1}));
}

TEST_F(SmtpClientTest, AbortEndsTheDialogue) {
    size_t stored = StoredMessages();
    // The slow recipient keeps the client waiting for a reply, so that the
    // hook runs mid-dialogue however fast the other replies come.
    AbortFromHook abort(trovel, [&] {
        Lines texts = progress.texts(TROVEL_STATUS_TEXT_MESSAGE);
        // The text must be the last one, so the abort comes while the reply to this recipient is
        // awaited. The emptiness check has to come first, as back() needs an element.
        return !texts.empty() && texts.back() == "RCPT TO: <slow@example.org>";
    });
    EXPECT_EQ(Mail("gatherer@example.org", "slow@example.org"), 0);
    EXPECT_EQ(abort.result(), 1);
    EXPECT_EQ(trovel.UtlGetLastError(), 31u);
    EXPECT_EQ(StoredMessages(), stored);
}

TEST_F(SmtpClientTest, MailClosesAKeptFtpConnectionFirst) {
    // A record of its own, because Mail() empties the fixture's.
    FetchRecord ftp{};
    strcpy(ftp.loginId, "Anonymous");
    strcpy(ftp.password, "gatherer@example.org");
    ASSERT_EQ(trovel.GoGetThisURL((FtpServer() + "/readme.txt").c_str(), &ftp), 1);
    ASSERT_EQ(Mail("gatherer@example.org", "admin@example.org"), 1);

    CommandTrace trace(trovel);
    // Only the file name is cleared, since the second fetch needs the same login and password.
    ftp.resultFile[0] = '\0';
    ASSERT_EQ(trovel.GoGetThisURL((FtpServer() + "/readme.txt").c_str(), &ftp), 1);
    EXPECT_EQ(ReadFile(ftp.resultFile), "read me\n");
    // A kept connection would go on without logging in. USER as the first command shows that a new
    // one was opened after the mail.
    EXPECT_EQ(trace.sent().front(), "USER Anonymous");
}

}  // namespace
}  // namespace gtrx::test
