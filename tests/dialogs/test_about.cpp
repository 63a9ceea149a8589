// The about box: its texts, its links (when a link turns visited, what it opens), and the
// system-information program it starts.
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "core/app_state.h"
#include "core/settings.h"
#include "common/test_support.h"
#include "dialogs/about_text.h"
#include "dialogs/frm_about.h"
#include "dialogs/hyper_text.h"
#include "dialogs/link_target.h"
#include "dialogs/sys_info.h"
#include "dialogs/url_opener.h"
#include "quorvel_version.h"

namespace quorvel {
namespace {

using testing::widget;

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

TEST(AboutText, VersionTitleAndLinkTargets) {
  EXPECT_EQ(versionText(1, 8, 0), "Version 1.8");  // the revision only above zero
  EXPECT_EQ(versionText(1, 10, 12), "Version 1.10.12");
  EXPECT_EQ(versionText(2, 0, -1), "Version 2.0");
  EXPECT_EQ(aboutTitle("Quorvel", "Connection Benchmark"), "Quorvel - Connection Benchmark");
  EXPECT_EQ(aboutTitle("Quorvel", "Quorvel"), "Quorvel");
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

class AboutTest : public testing::AppFolderTest {
 protected:
  void TearDown() override {
    setUrlOpener({});
    AppFolderTest::TearDown();
  }
  static QColor colour(const QLabel& l) { return l.palette().color(QPalette::WindowText); }
  QString said() {  // the message of the click, with its icon checked
    if (!messages_.empty()) {
      EXPECT_EQ(messages_[0].icon, MsgIcon::Critical);
    }
    const QString s = messages_.empty() ? QString() : messages_[0].title + ": " + messages_[0].text;
    messages_.clear();
    return s;
  }
};

// With an opener of the test's own: a link turns visited after the first open that worked, for
// good; only a left button let go on the label opens it.
TEST_F(AboutTest, LinksTurnVisitedOnlyAfterASuccessfulOpen) {
  bool works = false;
  std::vector<QUrl> opened;
  setUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return works;
  });
  frmAbout dlg;
  dlg.show();
  EXPECT_TRUE(widget<QLabel>(&dlg, "lblTitle")->font().bold());
  EXPECT_FALSE(widget<QLabel>(&dlg, "picIcon")->pixmap().isNull());
  QLabel* web = widget<QLabel>(&dlg, "lblWebLink");
  QLabel* mail = widget<QLabel>(&dlg, "lblEMailLink");
  for (QLabel* link : {web, mail}) {
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(colour(*link), kBlue);
  }
  const auto release = [&](Qt::MouseButton button, QPointF at) {
    QMouseEvent e(QEvent::MouseButtonRelease, at, web->mapToGlobal(at), button, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(web, &e);
  };
  release(Qt::RightButton, QPointF(5, 5));
  release(Qt::LeftButton, QPointF(5000, 5));  // let go outside the label
  EXPECT_TRUE(opened.empty());
  for (const bool ok : {false, true, false}) {
    works = ok;
    QTest::mouseClick(web, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(said(), ok ? QString() : "Error: Could not start browser!");
    EXPECT_EQ(colour(*web), ok || opened.size() == 3 ? kRed : kBlue);
  }
  QTest::mouseClick(mail, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(said(), "Error: Could not start e-mail program!");
  std::vector<QUrl> want(3, QUrl(QString("http://") + version::kWebAddress));
  want.push_back(QUrl(QString("mailto:") + version::kSupportEmail));
  EXPECT_EQ(opened, want);

  // An address that is no URL fails without a call; a label gone first is harmless.
  QLabel label("not a web address");
  HyperText bad, orphan;
  bad.CreateHyper(&label);
  bad.onLabelClicked();
  EXPECT_EQ(said(), "Error: Could not start browser!");
  {
    QLabel gone("www.quorvel.example");
    orphan.CreateHyper(&gone);
  }
  orphan.onLabelClicked();
  EXPECT_EQ(opened.size(), 4u);
  EXPECT_EQ(said(), "");
  QTest::mouseClick(widget<QPushButton>(&dlg, "cmdOK"), Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
}

// The desktop's own handler: xdg-open, here a script on PATH that notes its argument and ends
// with the exit status of the case.
TEST_F(AboutTest, TheLinkTurnsVisitedOnlyWhenTheDesktopsHandlerSucceeds) {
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

// Records what the look-up asks of the system.
class FakePlatform : public SysInfoPlatform {
 public:
  QString findExecutable(const QString& name) override {
    searched << name;
    return onPath.contains(name) ? "/usr/bin/" + name : QString();
  }
  bool startDetached(const QString& program, const QStringList& arguments) override {
    started << (QStringList{program} + arguments).join(' ');
    return startWorks;
  }
  QStringList onPath, searched, started;
  bool startWorks = true;
};

class SysInfoTest : public AboutTest {
 protected:
  void clickSysInfo(SysInfoPlatform* platform) {
    frmAbout dlg;
    if (platform) dlg.setSysInfoPlatform(platform);
    dlg.show();
    QTest::mouseClick(widget<QPushButton>(&dlg, "cmdSysInfo"), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
  }
  QString said() const {
    return messages_.empty() ? QString() : messages_[0].title + ": " + messages_[0].text;
  }
  const QString unavailable = "Quorvel: System Information Is Unavailable At This Time";
};

TEST_F(SysInfoTest, TheConfiguredProgramOrTheFirstKnownOneOnThePath) {
  struct Case {
    QString configured;  // [SysInfo] Path
    QStringList onPath;
    bool startWorks;
    QString searched, started;  // what was looked for, what was started
  };
  const Case cases[] = {
      // Started as it stands: no search, no test that it exists.
      {"/opt/tools/no-such-sysinfo", {"hardinfo"}, true, "", "/opt/tools/no-such-sysinfo"},
      {"/opt/tools/no-such-sysinfo", {}, false, "", "/opt/tools/no-such-sysinfo"},
      {{},
       {"kinfocenter", "gnome-control-center"},
       true,
       "hardinfo2 hardinfo kinfocenter",
       "/usr/bin/kinfocenter"},
      {"   ",
       {"gnome-control-center"},
       true,
       "hardinfo2 hardinfo kinfocenter gnome-control-center",
       "/usr/bin/gnome-control-center info-overview"},  // a blank path counts as none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.started.toStdString());
    messages_.clear();
    WriteSetting(appState().settingsPath, "SysInfo", "Path", c.configured);
    FakePlatform fake;
    fake.onPath = c.onPath;
    fake.startWorks = c.startWorks;
    clickSysInfo(&fake);
    EXPECT_EQ(fake.searched.join(' '), c.searched);
    EXPECT_EQ(fake.started, QStringList{c.started});
    EXPECT_EQ(said(), c.startWorks ? QString() : unavailable);
  }
  // None known on the path: every one was looked for, nothing started.
  WriteSetting(appState().settingsPath, "SysInfo", "Path", "");
  FakePlatform none;
  EXPECT_FALSE(LaunchSysInfo(none, appState().settingsPath));
  EXPECT_EQ(size_t(none.searched.size()), knownSysInfoPrograms().size());
  EXPECT_TRUE(none.started.isEmpty());
}

TEST_F(SysInfoTest, RealProgramsAreStartedDetached) {
  const QByteArray oldPath = qgetenv("PATH");
  QTemporaryDir bin;
  // A program that leaves a mark in the application folder.
  const auto program = [&](const QString& name) {
    const QString file = bin.path() + '/' + name;
    testing::put(file, "#!/bin/sh\necho started > '" + path("started.txt").toLocal8Bit() + "'\n");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ExeOwner);
    return file;
  };
  const auto startedOnce = [&] {
    const bool ok = QTest::qWaitFor([&] { return readFile("started.txt") == "started\n"; }, 10000);
    QFile::remove(path("started.txt"));
    return ok;
  };
  qputenv("PATH", bin.path().toLocal8Bit());  // nothing known there yet
  clickSysInfo(nullptr);
  EXPECT_EQ(said(), unavailable);
  EXPECT_EQ(messages_[0].icon, MsgIcon::None);

  messages_.clear();
  WriteSetting(appState().settingsPath, "SysInfo", "Path", program("my sysinfo"));
  clickSysInfo(nullptr);
  EXPECT_TRUE(startedOnce());
  WriteSetting(appState().settingsPath, "SysInfo", "Path", bin.path() + "/gone");
  clickSysInfo(nullptr);
  EXPECT_EQ(said(), unavailable);

  // The first known program, first on PATH (so no real one is ever started here).
  messages_.clear();
  WriteSetting(appState().settingsPath, "SysInfo", "Path", "");
  program(knownSysInfoPrograms().front().program);
  qputenv("PATH", bin.path().toLocal8Bit() + ':' + oldPath);
  clickSysInfo(nullptr);
  EXPECT_TRUE(startedOnce());
  EXPECT_TRUE(messages_.empty());
  qputenv("PATH", oldPath);
}

}  // namespace
}  // namespace quorvel
