#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "TestRoot.h"
#include "app/AppMembers.h"
#include "app/CGblEbayDomain.h"
#include "app/CGblEbayDomainList.h"
#include "app/CGblSite.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "controls/MessageWindow.h"
#include "shell/ShellMessages.h"
#include "TestPaths.h"

namespace ky::test {

// Domain 500, "Cameras":
//   1 Brand (drop-down, required, with an other value and a "no value" entry):
//     Canon shows 3 (Lens mount) and makes it required; Nikon shows it with other
//     choices and hides 2 (Model year).
//   2 Model year (text of value type date, stored as a year).
//   3 Lens mount (drop-down, hidden until Canon).
//   4 Made on (date picker limited to the years of its choices, 1990 to 2005).
//   5 Features (check boxes): GPS makes 7 required.
//   6 Colours (multiple choice with an other value).
//   7 Notes (plain text, with help text: its label is a link).
//   8 Series (a drop-down without choices).
inline const QByteArray kCameras = R"(<Domain><DId>500</DId><Name>Cameras</Name>
  <PromoTop>Tell buyers about your camera.</PromoTop><Attributes>
  <A><AId>1</AId><Name>Brand</Name><Style>DR</Style><Order>0</Order><Required>1</Required>
    <Choices><C VId="-10">-</C><C VId="10">Canon</C><C VId="11">Nikon</C><C VId="-6">Other</C></Choices>
    <Dependencies>
      <T AId="3"><V VId="10"><Act type="SM"><Visible>1</Visible><Required>1</Required></Act></V>
        <V VId="11"><Act type="SM"><Visible>1</Visible></Act><Act type="SV"><C VId="22">F</C><C VId="23">Z</C></Act></V></T>
      <T AId="2"><V VId="11"><Act type="SM"><Visible>0</Visible></Act></V></T>
    </Dependencies></A>
  <A><AId>2</AId><Name>Model year</Name><Type>D</Type><Style>TE</Style><Other>0</Other><Order>1</Order></A>
  <A><AId>3</AId><Name>Lens mount</Name><Style>DR</Style><Other>0</Other><Visible>0</Visible><Order>2</Order>
    <Choices><C VId="20">EF</C><C VId="21">RF</C></Choices></A>
  <A><AId>4</AId><Name>Made on</Name><Type>D</Type><Style>DR</Style><Other>0</Other><Order>3</Order>
    <Choices><C VId="30">1990</C><C VId="31">2005</C></Choices></A>
  <A><AId>5</AId><Name>Features</Name><Style>CB</Style><Other>0</Other><Order>4</Order>
    <Choices><C VId="40">Wi-Fi</C><C VId="41">GPS &amp; compass</C></Choices>
    <Dependencies><T AId="7"><V VId="41"><Act type="SM"><Required>1</Required></Act></V></T></Dependencies></A>
  <A><AId>6</AId><Name>Colours</Name><Style>MU</Style><Order>5</Order>
    <Choices><C VId="50">Black</C><C VId="51">Silver</C><C VId="-6">Other</C></Choices></A>
  <A><AId>7</AId><Name>Notes</Name><Style>TE</Style><Other>0</Other><Order>6</Order>
    <HelpText>http://127.0.0.1:1/help/notes</HelpText></A>
  <A><AId>8</AId><Name>Series</Name><Style>DR</Style><Other>0</Other><Order>7</Order></A>
  </Attributes></Domain>)";

// Domain 600, "Coins": one required text.
inline const QByteArray kCoins = R"(<Domain><DId>600</DId><Name>Coins</Name><Attributes>
  <A><AId>1</AId><Name>Mint</Name><Style>TE</Style><Other>0</Other><Order>0</Order><Required>1</Required></A>
  </Attributes></Domain>)";

inline const QByteArray kMap =
    R"(<Map><Domain name="500"><c>555</c><c>556</c></Domain><Domain name="600"><c>253</c></Domain></Map>)";

// The eBay site of the tests: two categories per listing, item specifics.
inline const QByteArray kEbaySite = R"(<site num="1" id="ebay"><fullName>eBay</fullName>
  <CategoryNumber>2</CategoryNumber>
  <categories>
    <grp name="Cameras"><cat name="Digital" value="555"/><cat name="Film" value="556"/></grp>
    <grp name="Coins"><cat name="US" value="253"/><grp name="World"><cat name="Europe" value="300"/></grp></grp>
    <cat name="Other" value="99"/>
  </categories></site>)";

// A site of one category per listing whose top levels carry their own type.
inline const QByteArray kStoreSite = R"(<site num="78" id="ky_sf"><fullName>Store</fullName>
  <FixedTLC>True</FixedTLC>
  <categories>
    <grp name="Books" type="bk"><grp name="Fiction"><cat name="Novels" value="s1"/><cat name="Poems" value="s2"/></grp>
      <cat name="Atlases" value="s3"/></grp>
    <grp name="Food" type="fd"><cat name="Cakes" value="s4"/></grp>
  </categories></site>)";

// A root with the item-specifics files and the two sites, and the application
// initialised on it. Questions of the controls are answered from `answers`
// (Yes when it is empty) and recorded; messages to the message window recorded.
class ControlsEnv {
 public:
  ControlsEnv() {
    prepareAppTestEnv();
    qunsetenv("KYPRO_ROOT");
    writeTextFile(root.filePath(QStringLiteral("ebayattrv2/attrmapv2.xml")), kMap);
    writeTextFile(root.filePath(QStringLiteral("ebayattrv2/500.xml")), kCameras);
    writeTextFile(root.filePath(QStringLiteral("ebayattrv2/600.xml")), kCoins);
    writeTextFile(root.filePath(QStringLiteral("sites/ebay.xml")), kEbaySite);
    writeTextFile(root.filePath(QStringLiteral("sites/store.xml")), kStoreSite);
    QString dir = root.path();
    initialised = KyGlobals::KyApp().init(dir, QStringLiteral("JdPro"), QStringLiteral("100"), false);
    ShellMessages::setHandler([this](const QString& title, const QString& text, ShellMessages::Buttons,
                                     ShellMessages::Icon, ShellMessages::Answer) {
      questions << title + QStringLiteral(": ") + text;
      if (answers.isEmpty()) return ShellMessages::Answer::Yes;
      return answers.takeFirst();
    });
    MessageWindow::setDisplay([this](const QString& text) { messages << text; });
  }
  ~ControlsEnv() {
    ShellMessages::setHandler({});
    MessageWindow::setDisplay({});
    KyGlobals::KyAppCleanup();
  }

  std::shared_ptr<CGblSite> site(const QString& file) {
    auto s = std::make_shared<CGblSite>(KyGlobals::KyApp().cfg());
    s->Load(root.filePath(QStringLiteral("sites")), file);
    s->LoadMRU();
    return s;
  }
  std::shared_ptr<CGblEbayDomain> domain(const QString& category) {
    auto list = KyGlobals::KyApp().memberAs<CGblEbayDomainList>(AppMember::EbayDomainList);
    return list ? list->ebayDomainByCateg(category) : nullptr;
  }

  TestRoot root;
  bool initialised = false;
  QList<ShellMessages::Answer> answers;
  QStringList questions;
  QStringList messages;
};

// Runs `act` once the next modal dialog runs (and closes any dialog still open
// after five seconds, so a test that fails never hangs).
inline void whenModal(std::function<void()> act) {
  QTimer::singleShot(0, qApp, [act = std::move(act)] {
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    act();
    QTimer::singleShot(5000, qApp, [modal] {
      if (modal && modal->isVisible()) modal->close();
    });
  });
}

// Picks an entry of a drop-down list with the keyboard, as a seller can.
inline void pickEntry(QComboBox* list, const QString& text) {
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->isEnabled());
  ASSERT_GE(list->findText(text), 0) << text.toStdString();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Home);
  for (int i = 0; i <= list->count() && list->currentText() != text; ++i) QTest::keyClick(list, Qt::Key_Down);
  ASSERT_EQ(list->currentText(), text);
}

// Types a text into a box, replacing what it held.
inline void retype(QLineEdit* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

inline QString shotPath(const QString& name) {
  const QString folder = ky::test::binaryPath("/screenshots");
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name;
}

}  // namespace ky::test
