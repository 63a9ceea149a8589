// The link label: what a click opens, and when the link turns visited.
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

TEST(LinkTarget, MailAddressesGetMailtoWebAddressesHttp) {
  const std::pair<const char*, QUrl> links[] = {
      {"support@quorvel.example", QUrl("mailto:support@quorvel.example")},
      {"mailto:a@b.example", QUrl("mailto:a@b.example")},
      {"www.quorvel.example", QUrl("http://www.quorvel.example")},
      {"https://www.quorvel.example/a?b=1", QUrl("https://www.quorvel.example/a?b=1")},
      {"127.0.0.1:8080/x", QUrl("http://127.0.0.1:8080/x")},
      {"", QUrl()},
      {"file:///etc/passwd", QUrl()},  // nothing but the mail program and the browser
      {"bad host name", QUrl()},
  };
  for (const auto& [caption, url] : links) EXPECT_EQ(linkUrl(linkTarget(caption)), url) << caption;
}

class HyperTextTest : public testing::AppFolderTest {
 protected:
  QColor colour(const QLabel& l) const { return l.palette().color(QPalette::WindowText); }
  QString said() {  // the message of the click, with its icon checked
    if (!messages_.empty()) {
      EXPECT_EQ(messages_[0].icon, MsgIcon::Critical);
    }
    const QString s = messages_.empty() ? QString() : messages_[0].title + ": " + messages_[0].text;
    messages_.clear();
    return s;
  }
};

// With an opener of the test's own: the link turns visited after the first open that worked,
// for good; only a left button let go on the label opens it.
TEST_F(HyperTextTest, VisitedOnlyAfterASuccessfulOpen) {
  bool works = false;
  std::vector<QUrl> opened;
  setUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return works;
  });
  QLabel label("www.quorvel.example");
  label.resize(200, 20);
  HyperText link;
  link.CreateHyper(&label);
  label.show();
  EXPECT_TRUE(label.font().underline());
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
  const auto release = [&](Qt::MouseButton button, QPointF at) {
    QMouseEvent e(QEvent::MouseButtonRelease, at, label.mapToGlobal(at), button, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&label, &e);
  };
  release(Qt::RightButton, QPointF(5, 5));
  release(Qt::LeftButton, QPointF(500, 5));  // let go outside the label
  EXPECT_TRUE(opened.empty());
  for (const bool ok : {false, true, false}) {
    works = ok;
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(said(), ok ? QString() : "Error: Could not start browser!");
    EXPECT_EQ(colour(label), ok || link.visited() ? kRed : kBlue);
  }
  EXPECT_EQ(opened, std::vector<QUrl>(3, QUrl("http://www.quorvel.example")));

  // An address that is no URL fails without a call; a label gone first is harmless.
  label.setText("not a web address");
  HyperText bad;
  bad.CreateHyper(&label);
  bad.onLabelClicked();
  EXPECT_EQ(said(), "Error: Could not start browser!");
  HyperText orphan;
  {
    QLabel gone("www.quorvel.example");
    orphan.CreateHyper(&gone);
  }
  orphan.onLabelClicked();
  EXPECT_EQ(opened.size(), 3u);
  EXPECT_EQ(said(), "");
  setUrlOpener({});
}

// The desktop's own handler: xdg-open, here a script on PATH that notes its argument and ends
// with the exit status of the case.
TEST_F(HyperTextTest, TheLinkTurnsVisitedOnlyWhenTheDesktopsHandlerSucceeds) {
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", dir_.path().toLocal8Bit() + ":" + oldPath);
  const auto xdgOpen = [&](const QByteArray& body) {
    writeFile("xdg-open", "#!/bin/sh\n" + body);
    QFile(path("xdg-open")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  };
  struct Case {
    const char* caption;
    int exitStatus;
    const char* said;  // nullptr: visited
  };
  for (const Case& c :
       {Case{"support@quorvel.example", 1, "Error: Could not start e-mail program!"},
        Case{"www.quorvel.example", 4, "Error: Could not start browser!"},
        Case{"www.quorvel.example", 0, nullptr}, Case{"support@quorvel.example", 0, nullptr}}) {
    xdgOpen(QStringLiteral("printf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                .arg(path("handed.txt"))
                .arg(c.exitStatus)
                .toUtf8());
    QLabel label(c.caption);
    label.resize(200, 20);
    HyperText link;
    link.CreateHyper(&label);
    label.show();
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Bounded well beyond the time after which a handler still running counts as a success.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return colour(label) == kRed || !messages_.empty(); }, 10000));
    EXPECT_EQ(colour(label), c.said ? kBlue : kRed) << c.caption;
    EXPECT_EQ(said(), c.said ? QString(c.said) : QString()) << c.caption;
  }
  EXPECT_EQ(readFile("handed.txt"),
            "mailto:support@quorvel.example\nhttp://www.quorvel.example\n"
            "http://www.quorvel.example\nmailto:support@quorvel.example\n");

  // A handler that keeps running (a browser in the foreground) has opened the link; it ends in
  // its own time and leaves nothing behind.
  QLabel label("www.quorvel.example");
  HyperText link;
  link.CreateHyper(&label);
  xdgOpen("/bin/sleep 4\n: > \"$0.done\"\n");
  link.onLabelClicked();
  EXPECT_TRUE(QTest::qWaitFor([&] { return link.visited(); }, 10000));
  EXPECT_EQ(said(), "");
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path("xdg-open.done")); }, 10000));
  QTest::qWait(200);
  // No xdg-open at all: not even the shell's search finds one.
  qputenv("PATH", dir_.path().toLocal8Bit() + "/none");
  HyperText none;
  none.CreateHyper(&label);
  none.onLabelClicked();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !messages_.empty(); }, 10000));
  EXPECT_EQ(said(), "Error: Could not start browser!");
  qputenv("PATH", oldPath);
}

}  // namespace
}  // namespace quorvel
