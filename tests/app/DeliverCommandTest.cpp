// tesselctl deliver end to end against an EHR's receiver we did not write (Debian's python3-hl7
// behind a few lines that keep what it takes): the three-record sample of two meters downloaded
// through a socat pair, one meter's results given to a patient, and every message read back.

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/EventLoop.h"
#include "support/Hl7Receiver.h"
#include "support/Tesselctl.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// node_receiver.js (node-hl7-server) over mutual TLS on a free loopback port.
class NodeReceiver : public test::ReceiverProcess {
 public:
  NodeReceiver(const fs::path& store, const fs::path& certificates) : ReceiverProcess(store) {
    QTcpServer free;
    free.listen(QHostAddress::LocalHost);
    port_ = free.serverPort();
    free.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NODE_PATH", EHR_NODE_MODULES);
    process_.setProcessEnvironment(environment);
    const auto file = [&](const char* name) {
      return QString::fromStdString((certificates / name).string());
    };
    process_.start(NODE_PATH_BIN,
                   {HL7_NODE_RECEIVER, "--port", QString::number(port_), "--store",
                    QString::fromStdString(store_.string()), "--key", file("server.key"), "--cert",
                    file("server.pem"), "--ca", file("ca.pem")});
    AwaitFile(store_ / "listening");
  }
};

class DeliverCommandTest : public test::TesselctlTest {
 protected:
  void SetUp() override {
    DownloadSampleAndRegisterJuergen();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run({"patients", "add", "--identifier", "MRN-7", "--name", "小明 王"}).exitCode, 0);
  }

  void Aim(int port) {
    std::ofstream(dir.Path() / "APP.INI")
        << "[HL7]\nHost=127.0.0.1\nPort=" << port << "\nSendingFacility=Desk 1\n"
        << "AckTimeoutSeconds=5\n";
  }

  // The key (MSH-10) of each message in the log, with the file's identity cut off.
  static std::vector<std::string> Keys(const std::vector<std::string>& log) {
    std::vector<std::string> keys;
    for (const std::string& line : log)
      keys.push_back(line.substr(line.find('.') + 1));
    return keys;
  }
  static std::string File(const std::vector<std::string>& log) {
    return log.empty() ? std::string() : log.front().substr(0, log.front().find('.'));
  }
};

TEST_F(DeliverCommandTest, AMetersResultsArriveOnceEachWithThePatientAndTheirCodes) {
  test::Receiver receiver(dir.Path() / "ehr");
  Aim(receiver.Port());
  ASSERT_EQ(Run({"assign", "--patient", "MRN-0042", "--meter", "LP-000123"}).exitCode, 0);
  const Finished status = Run({"deliver", "status"});
  EXPECT_EQ(status.exitCode, 8) << status.err;
  EXPECT_NE(status.out.find("Waiting: 2 messages, the oldest since "), std::string::npos)
      << status.out;

  const Finished sent = Run({"deliver"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(sent.out, "Delivered 2 messages to the EHR's receiver 127.0.0.1:" +
                          std::to_string(receiver.Port()) + ".\n");
  const std::vector<std::string> log = receiver.Log();
  EXPECT_EQ(Keys(log), (std::vector<std::string>{"1.1 AA", "2.1 AA"}))
      << "the other meter's result has no patient and is not sent";
  const std::string file = File(log);
  EXPECT_EQ(receiver.Fields(file + ".1.1",
                            {"PID.F3.R1.C1", "PID.F5.R1.C1", "PID.F5.R1.C2", "OBR.F4.R1.C1",
                             "OBX1.F3.R1.C1", "OBX1.F5", "OBX1.F6.R1.C1", "OBX2.F3.R1.C1",
                             "OBX4.F3.R1.C1", "OBX4.F6.R1.C1", "OBX6.F3.R1.C1", "--count", "OBX"}),
            (std::vector<std::string>{"MRN-0042", "Müller", "Jürgen", "24331-1", "14647-2", "5.17",
                                      "mmol/L", "14646-4", "9830-1", "{ratio}", "CHD", "6"}));
  EXPECT_EQ(receiver.Fields(file + ".2.1", {"OBX1.F3.R1.C1", "OBX3.F2", "OBX3.F5.R1.C1",
                                            "OBX3.F5.R1.C2", "OBX5.F11", "OBX6.F11"}),
            (std::vector<std::string>{"2093-3", "SN", ">", "500", "X", "X"}));

  const Finished again = Run({"deliver"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out.substr(0, 22), "Delivered 0 messages t");
  EXPECT_EQ(receiver.Log().size(), 2u) << "a second deliver sends nothing";
  EXPECT_EQ(Run({"deliver", "status"}).exitCode, 0);
}

// Down, then back: the results wait and arrive once each.
TEST_F(DeliverCommandTest, WithTheReceiverDownNothingIsLostAndItArrivesOnceWhenBack) {
  int port = 0;
  {
    test::Receiver probe(dir.Path() / "probe");
    port = probe.Port();
  }
  Aim(port);
  ASSERT_EQ(Run({"assign", "--patient", "MRN-0042", "--meter", "LP-000123"}).exitCode, 0);
  const Finished down = Run({"deliver"});
  EXPECT_EQ(down.exitCode, 6) << down.err;
  EXPECT_EQ(down.out, "Waiting: 2 messages\n");
  EXPECT_NE(down.err.find("cannot be reached: Connection refused"), std::string::npos) << down.err;

  test::Receiver receiver(dir.Path() / "ehr");
  Aim(receiver.Port());
  EXPECT_EQ(Run({"deliver"}).exitCode, 0);
  EXPECT_EQ(Keys(receiver.Log()), (std::vector<std::string>{"1.1 AA", "2.1 AA"}));
}

// A receiver that cannot take a message now (AR) has it again under the same key; one that
// refuses it for its content (AE) has the rest delivered, the refusal listed with its words, and
// the message again once the user asks.
TEST_F(DeliverCommandTest, ARefusalForNowIsRetriedAndARefusalForItsContentIsSetAside) {
  ASSERT_EQ(Run({"assign", "--patient", "MRN-0042", "--meter", "LP-000123"}).exitCode, 0);
  int port = 0;  // the same receiver, started again with other answers
  {
    test::Receiver receiver(dir.Path() / "ehr-ar", {"--answers", "AR"});
    port = receiver.Port();
    Aim(receiver.Port());
    const Finished refused = Run({"deliver"});
    EXPECT_EQ(refused.exitCode, 6) << refused.err;
    EXPECT_NE(refused.err.find("cannot take the message"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("AR: Application internal error; PID-3 is not known here"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Run({"deliver"}).exitCode, 0);
    EXPECT_EQ(Keys(receiver.Log()), (std::vector<std::string>{"1.1 AR", "1.1 AA", "2.1 AA"}));
  }
  ASSERT_EQ(Run({"assign", "--patient", "MRN-7", "--meter", "LP-000124"}).exitCode, 0);
  ASSERT_EQ(Run({"assign", "--patient", "MRN-7", "--row", "1"}).exitCode, 0);
  test::Receiver receiver(dir.Path() / "ehr-ae", {"--answers", "AA,AE"}, port);
  const Finished refused = Run({"deliver"});
  EXPECT_EQ(refused.exitCode, 9) << refused.err;
  EXPECT_NE(refused.out.find("Delivered 2 messages"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("AE: Application internal error; PID-3 is not known here"),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(Keys(receiver.Log()), (std::vector<std::string>{"3.1 AA", "1.2 AE", "1.3 AA"}))
      << "the refused withdrawal holds nothing behind it";
  const Finished status = Run({"deliver", "status"});
  EXPECT_EQ(status.exitCode, 9);
  const std::size_t listed =
      status.out.find("  4: AE: Application internal error; PID-3 is not known here\n");
  EXPECT_NE(listed, std::string::npos) << status.out;

  const Finished retried = Run({"deliver", "retry", "4"});
  EXPECT_EQ(retried.exitCode, 7) << "its result has a newer revision";
  EXPECT_NE(retried.err.find("would reach the EHR after its correction"), std::string::npos)
      << retried.err;
  EXPECT_EQ(Run({"deliver", "retry", "99"}).exitCode, 7);
}

// A receiver that takes a message and then fails to acknowledge it (closes the connection,
// freezes past the timeout and answers late) has it again under the same key; so does one whose
// sender was killed before the acknowledgement. Each result ends in its store once.
TEST_F(DeliverCommandTest, AMessageTakenButNotAcknowledgedIsSentAgainUnderTheSameKey) {
  ASSERT_EQ(Run({"assign", "--patient", "MRN-0042", "--meter", "LP-000123"}).exitCode, 0);
  int port = 0;
  {
    test::Receiver receiver(dir.Path() / "ehr",
                            {"--answers", "CLOSE,AA,FREEZE", "--freeze-seconds", "4"});
    port = receiver.Port();
    std::ofstream(dir.Path() / "APP.INI")
        << "[HL7]\nHost=127.0.0.1\nPort=" << port << "\nAckTimeoutSeconds=1\n";
    const Finished closed = Run({"deliver"});
    EXPECT_EQ(closed.exitCode, 6);
    EXPECT_NE(closed.err.find("closed the connection before it acknowledged the message"),
              std::string::npos)
        << closed.err;
    const Finished frozen = Run({"deliver"});
    EXPECT_EQ(frozen.exitCode, 6);
    EXPECT_NE(frozen.err.find("did not acknowledge the message within 1 s"), std::string::npos)
        << frozen.err;
    EXPECT_EQ(Run({"deliver"}).exitCode, 0);
    // The frozen copy, processed late, finds its key taken by the copy sent again.
    QThread::msleep(4000);
    const std::vector<std::string> log = receiver.Log();
    EXPECT_EQ(Keys(log), (std::vector<std::string>{"1.1 CLOSE", "1.1 AA", "2.1 FREEZE", "2.1 AA"}));
    for (const char* key : {".1.1.hl7", ".2.1.hl7"})
      EXPECT_TRUE(fs::exists(dir.Path() / "ehr" / (File(log) + key))) << key;
  }

  // tesselctl killed between the message and its acknowledgement.
  ASSERT_EQ(Run({"assign", "--patient", "MRN-7", "--meter", "LP-000124"}).exitCode, 0);
  {
    test::Receiver frozen(dir.Path() / "ehr-frozen",
                          {"--answers", "FREEZE", "--freeze-seconds", "60"}, port);
    std::ofstream(dir.Path() / "APP.INI")
        << "[HL7]\nHost=127.0.0.1\nPort=" << port << "\nAckTimeoutSeconds=60\n";
    QProcess deliver;
    deliver.start(Program(), {"deliver"});
    ASSERT_TRUE(test::RunUntil([&] { return !frozen.Log().empty(); }));
    deliver.kill();
    deliver.waitForFinished();
  }
  test::Receiver receiver(dir.Path() / "ehr-back", {}, port);
  EXPECT_EQ(Run({"deliver"}).exitCode, 0);
  EXPECT_EQ(Keys(receiver.Log()), (std::vector<std::string>{"3.1 AA"}))
      << "the message whose acknowledgement never came goes again, and only it";
}

// A receiver that dies in the middle of a frame has nothing of it; once it is back, each result
// arrives once.
TEST_F(DeliverCommandTest, AReceiverKilledInTheMiddleOfAFrameGetsEveryResultOnceItIsBack) {
  ASSERT_EQ(Run({"assign", "--patient", "MRN-0042", "--meter", "LP-000123"}).exitCode, 0);
  int port = 0;
  {
    test::Receiver dying(dir.Path() / "ehr-dying", {"--die-after-bytes", "100"});
    port = dying.Port();
    Aim(port);
    const Finished cut = Run({"deliver"});
    EXPECT_EQ(cut.exitCode, 6) << cut.err;
    EXPECT_EQ(cut.out, "Waiting: 2 messages\n");
    EXPECT_TRUE(dying.Log().empty());
  }
  test::Receiver receiver(dir.Path() / "ehr", {}, port);
  EXPECT_EQ(Run({"deliver"}).exitCode, 0);
  EXPECT_EQ(Keys(receiver.Log()), (std::vector<std::string>{"1.1 AA", "2.1 AA"}));
}

// A change of patient after delivery: the first patient's copy withdrawn, then the new one, in
// that order.
TEST_F(DeliverCommandTest, AReassignedResultIsWithdrawnFromTheFirstPatientBeforeItReachesTheNext) {
  test::Receiver receiver(dir.Path() / "ehr");
  Aim(receiver.Port());
  ASSERT_EQ(Run({"assign", "--patient", "MRN-0042", "--row", "2"}).exitCode, 0);
  ASSERT_EQ(Run({"deliver"}).exitCode, 0);
  ASSERT_EQ(Run({"assign", "--patient", "MRN-7", "--row", "2"}).exitCode, 0);
  ASSERT_EQ(Run({"deliver"}).exitCode, 0);
  const std::vector<std::string> log = receiver.Log();
  ASSERT_EQ(Keys(log), (std::vector<std::string>{"2.1 AA", "2.2 AA", "2.3 AA"}));
  const std::string file = File(log);
  const std::vector<std::string> paths = {"PID.F3.R1.C1", "OBR.F3.R1.C1", "OBR.F25", "OBX1.F11"};
  EXPECT_EQ(receiver.Fields(file + ".2.1", paths),
            (std::vector<std::string>{"MRN-0042", file + ".2", "F", "F"}));
  EXPECT_EQ(receiver.Fields(file + ".2.2", paths),
            (std::vector<std::string>{"MRN-0042", file + ".2", "C", "W"}));
  EXPECT_EQ(receiver.Fields(file + ".2.3", paths),
            (std::vector<std::string>{"MRN-7", file + ".2", "F", "F"}));
}

// An acknowledgement of another message is no acknowledgement: the message goes again on a new
// connection, and a receiver that never acknowledges it has it confirmed by nothing.
TEST_F(DeliverCommandTest, AnAcknowledgementOfAnotherMessageConfirmsNothing) {
  ASSERT_EQ(Run({"assign", "--patient", "MRN-0042", "--meter", "LP-000123"}).exitCode, 0);
  int port = 0;
  {
    // A kept-open connection's second message answered with the first one's MSA-2.
    test::Receiver receiver(dir.Path() / "ehr-kept", {"--wrong-ack"});
    port = receiver.Port();
    Aim(port);
    const Finished sent = Run({"deliver"});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(Keys(receiver.Log()), (std::vector<std::string>{"1.1 AA", "2.1 AA", "2.1 AA"}));
  }
  ASSERT_EQ(Run({"assign", "--patient", "MRN-7", "--row", "1"}).exitCode, 0);
  test::Receiver receiver(dir.Path() / "ehr-foreign", {"--foreign-ack"}, port);
  const Finished refused = Run({"deliver"});
  EXPECT_EQ(refused.exitCode, 6) << refused.err;
  EXPECT_NE(refused.err.find("acknowledged the message NOT-"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "Waiting: 2 messages\n");
  EXPECT_EQ(receiver.Log().size(), 3u) << "three tries, each on a connection of its own";
}

// Mutual TLS to node-hl7-server: the receiver's certificate checked against the clinic's authority
// and the host's name, the workstation's certificate shown, its key refused when others may read
// it.
TEST_F(DeliverCommandTest, OverMutualTlsTheReceiversNameIsCheckedAndTheKeyKeptPrivate) {
  const fs::path certificates = dir.Path() / "certificates";
  fs::create_directories(certificates);
  QProcess make;
  make.start("/bin/sh",
             {HL7_MAKE_CERTIFICATES, QString::fromStdString(certificates.string()), "localhost"});
  ASSERT_TRUE(make.waitForFinished(30000));
  ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
  NodeReceiver receiver(dir.Path() / "ehr", certificates);
  const auto aim = [&](const std::string& host, bool withCertificate) {
    std::ofstream ini(dir.Path() / "APP.INI");
    ini << "[HL7]\nHost=" << host << "\nPort=" << receiver.Port()
        << "\nAckTimeoutSeconds=5\nCAFile=" << (certificates / "ca.pem").string() << "\n";
    if (withCertificate) {
      ini << "CertFile=" << (certificates / "client.pem").string()
          << "\nKeyFile=" << (certificates / "client.key").string() << "\n";
    }
  };
  ASSERT_EQ(Run({"assign", "--patient", "MRN-0042", "--meter", "LP-000123"}).exitCode, 0);

  aim("127.0.0.1", true);
  const Finished otherName = Run({"deliver"});
  EXPECT_EQ(otherName.exitCode, 7) << otherName.err;
  EXPECT_NE(otherName.err.find("showed a certificate that is not trusted for it"),
            std::string::npos)
      << otherName.err;

  aim("localhost", false);
  const Finished anonymous = Run({"deliver"});
  EXPECT_EQ(anonymous.exitCode, 6) << "the receiver asks for the workstation's certificate";

  fs::permissions(certificates / "client.key", fs::perms(0640));
  aim("localhost", true);
  const Finished open = Run({"deliver"});
  EXPECT_EQ(open.exitCode, 7);
  EXPECT_NE(open.err.find("may be read by other users, so it is not used: chmod 600"),
            std::string::npos)
      << open.err;
  EXPECT_TRUE(receiver.Log().empty());

  fs::permissions(certificates / "client.key", fs::perms(0600));
  const Finished sent = Run({"deliver"});
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(Keys(receiver.Log()), (std::vector<std::string>{"1.1 AA", "2.1 AA"}));
}

}  // namespace
}  // namespace tessel
