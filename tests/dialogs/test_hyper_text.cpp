#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "common/test_support.h"
#include "dialogs/hyper_text.h"
#include "dialogs/link_target.h"
#include "dialogs/url_opener.h"

namespace quorvel {
namespace {

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

TEST(LinkTarget, MailAddressesGetMailtoOthersStayAsTheyAre) {
  EXPECT_EQ(linkTarget("support@quorvel.example"), "mailto:support@quorvel.example");
  EXPECT_EQ(linkTarget("mailto:a@b.example"), "mailto:a@b.example");
  EXPECT_EQ(linkTarget("www.quorvel.example"), "www.quorvel.example");
  EXPECT_TRUE(isMailTarget("mailto:a@b.example"));
  EXPECT_FALSE(isMailTarget("www.quorvel.example"));

  EXPECT_EQ(linkUrl("mailto:support@quorvel.example"), QUrl("mailto:support@quorvel.example"));
  EXPECT_EQ(linkUrl("www.quorvel.example"), QUrl("http://www.quorvel.example"));
  EXPECT_EQ(linkUrl("https://www.quorvel.example/a?b=1"),
            QUrl("https://www.quorvel.example/a?b=1"));
  EXPECT_EQ(linkUrl("127.0.0.1:8080/x"), QUrl("http://127.0.0.1:8080/x"));
  EXPECT_FALSE(linkUrl("").isValid());
  EXPECT_FALSE(linkUrl("file:///etc/passwd").isValid());
  EXPECT_FALSE(linkUrl("bad host name").isValid());
}

class HyperTextTest : public testing::AppFolderTest {
 protected:
  void SetUp() override {
    AppFolderTest::SetUp();
    setUrlOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return answer_;
    });
    label_.resize(200, 20);
  }
  void TearDown() override {
    setUrlOpener({});
    AppFolderTest::TearDown();
  }
  QColor colour() const { return label_.palette().color(QPalette::WindowText); }

  QLabel label_;
  std::vector<QUrl> opened_;
  bool answer_ = true;
};

TEST_F(HyperTextTest, WebAddressTurnsVisitedOnlyAfterASuccessfulOpen) {
  label_.setText("www.quorvel.example");
  HyperText link;
  link.CreateHyper(&label_);
  EXPECT_TRUE(label_.font().underline());
  EXPECT_EQ(label_.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(colour(), kBlue);

  answer_ = false;
  link.onLabelClicked();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].title, "Error");
  EXPECT_EQ(messages_[0].text, "Could not start browser!");
  EXPECT_EQ(messages_[0].icon, MsgIcon::Critical);
  EXPECT_EQ(colour(), kBlue);

  answer_ = true;
  link.onLabelClicked();
  EXPECT_EQ(colour(), kRed);
  EXPECT_EQ(messages_.size(), 1u);

  // Visited for good, even when a later open fails.
  answer_ = false;
  link.onLabelClicked();
  EXPECT_EQ(colour(), kRed);
  ASSERT_EQ(opened_.size(), 3u);
  for (const QUrl& u : opened_) EXPECT_EQ(u, QUrl("http://www.quorvel.example"));
}

TEST_F(HyperTextTest, MailAddressOpensTheMailProgram) {
  label_.setText("support@quorvel.example");
  HyperText link;
  link.CreateHyper(&label_);
  answer_ = false;
  link.onLabelClicked();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "Could not start e-mail program!");
  EXPECT_EQ(messages_[0].title, "Error");
  EXPECT_EQ(colour(), kBlue);

  answer_ = true;
  link.onLabelClicked();
  EXPECT_EQ(colour(), kRed);
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], QUrl("mailto:support@quorvel.example"));
}

// The desktop's own handler, xdg-open, stands in as a script on PATH that notes its argument
// and ends with the exit status of the case.
class DesktopHandlerTest : public testing::AppFolderTest {
 protected:
  void SetUp() override {
    AppFolderTest::SetUp();
    path_ = qgetenv("PATH");
    qputenv("PATH", dir_.path().toLocal8Bit() + ":" + path_);
  }
  void TearDown() override {
    qputenv("PATH", path_);
    AppFolderTest::TearDown();
  }
  void fakeXdgOpen(int exitStatus) {
    writeFile("xdg-open", QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                              .arg(path("handed.txt"))
                              .arg(exitStatus)
                              .toUtf8());
    QFile(path("xdg-open")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  }
  QByteArray path_;
};

TEST_F(DesktopHandlerTest, TheLinkTurnsVisitedOnlyWhenTheHandlerSucceeds) {
  struct Case {
    const char* caption;
    int exitStatus;
    QColor colour;
    const char* message;  // nullptr: none
  };
  const Case cases[] = {{"support@quorvel.example", 1, kBlue, "Could not start e-mail program!"},
                        {"www.quorvel.example", 4, kBlue, "Could not start browser!"},
                        {"www.quorvel.example", 0, kRed, nullptr},
                        {"support@quorvel.example", 0, kRed, nullptr}};
  for (const Case& c : cases) {
    messages_.clear();
    fakeXdgOpen(c.exitStatus);
    QLabel label(c.caption);
    label.resize(200, 20);
    HyperText link;
    link.CreateHyper(&label);
    label.show();
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    const auto colour = [&] { return label.palette().color(QPalette::WindowText); };
    // Bounded well beyond the time after which a handler still running counts as a success.
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour() == kRed || !messages_.empty(); }, 10000));
    EXPECT_EQ(colour(), c.colour) << c.caption;
    if (c.message) {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].title, "Error");
      EXPECT_EQ(messages_[0].text, c.message);
    } else {
      EXPECT_TRUE(messages_.empty()) << c.caption;
    }
  }
  EXPECT_EQ(readFile("handed.txt"),
            "mailto:support@quorvel.example\nhttp://www.quorvel.example\n"
            "http://www.quorvel.example\nmailto:support@quorvel.example\n");
}

TEST_F(DesktopHandlerTest, AHandlerThatIsMissingOrStaysOpen) {
  // No xdg-open at all: not even the shell's search finds one.
  qputenv("PATH", dir_.path().toLocal8Bit());
  QLabel label("www.quorvel.example");
  HyperText link;
  link.CreateHyper(&label);
  link.onLabelClicked();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !messages_.empty(); }, 10000));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "Could not start browser!");

  // A handler that keeps running (a browser in the foreground) has opened the link.
  writeFile("xdg-open", "#!/bin/sh\n/bin/sleep 4\n: > \"$0.done\"\n");
  QFile(path("xdg-open")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  messages_.clear();
  link.onLabelClicked();
  EXPECT_TRUE(QTest::qWaitFor([&] { return link.visited(); }, 10000));
  EXPECT_TRUE(messages_.empty());
  // The handler ends in its own time; nothing of it is left behind then.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path("xdg-open.done")); }, 10000));
  QTest::qWait(200);
}

TEST_F(HyperTextTest, OnlyALeftClickOnTheLabelOpens) {
  label_.setText("www.quorvel.example");
  HyperText link;
  link.CreateHyper(&label_);
  auto release = [&](Qt::MouseButton button, QPointF at) {
    QMouseEvent e(QEvent::MouseButtonRelease, at, label_.mapToGlobal(at), button, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&label_, &e);
  };
  release(Qt::RightButton, QPointF(5, 5));
  release(Qt::LeftButton, QPointF(500, 5));  // let go outside the label
  EXPECT_TRUE(opened_.empty());
  release(Qt::LeftButton, QPointF(5, 5));
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(HyperTextTest, AnAddressThatIsNoUrlFailsWithoutCallingTheHandler) {
  label_.setText("not a web address");
  HyperText link;
  link.CreateHyper(&label_);
  link.onLabelClicked();
  EXPECT_TRUE(opened_.empty());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "Could not start browser!");
}

TEST_F(HyperTextTest, LabelDestroyedFirstIsHarmless) {
  HyperText link;
  {
    QLabel temporary("www.quorvel.example");
    link.CreateHyper(&temporary);
  }
  link.onLabelClicked();
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace quorvel
