// The item-specifics catalogue: the map, domains loaded on first use, the check
// of a listing's values, dependencies on each editor's own state, and the files
// of the synchronisation group.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "EbayTestFiles.h"
#include "TestRoot.h"
#include "app/AppMembers.h"
#include "app/CGblEbayAttribute.h"
#include "app/CGblEbayDomain.h"
#include "app/CGblEbayDomainList.h"
#include "app/CKyApp.h"
#include "app/EbayDomainState.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/CUtlDebugOn.h"

using namespace ky;

namespace {

// Domain 100: "Kind" (1) chooses what "Drive" (2, hidden by default) and "Notes"
// (3) are: a car shows Drive and makes it required; a bike shows it with other
// choices and hides Notes; a boat has no dependency.
const QByteArray kVehicles = R"(<Domain><DId>100</DId><Name>Vehicles</Name><PromoTop>top</PromoTop>
  <PromoBottom>bottom</PromoBottom><CatalogEnabled>1</CatalogEnabled><Attributes>
  <A><AId>1</AId><Name>Kind</Name><Style>DR</Style><Order>0</Order>
    <Choices><C VId="1">Car</C><C VId="2">Bike</C><C VId="3">Boat</C></Choices>
    <Dependencies>
      <T AId="2">
        <V VId="1"><Act type="SM"><Visible>1</Visible><Required>1</Required></Act></V>
        <V VId="2"><Act type="SV"><C VId="5">Pedal</C><C VId="6">Electric</C></Act><Act type="SM"><Visible>1</Visible></Act><Act type="XX"/></V>
      </T>
      <T AId="3"><V VId="2"><Act type="SM"><Visible>0</Visible></Act></V></T>
      <T AId="99"><V VId="1"><Act type="SM"><Visible>0</Visible></Act></V></T>
    </Dependencies></A>
  <A><AId>3</AId><Name>Notes</Name><Order>2</Order></A>
  <A><AId>2</AId><Name>Drive</Name><Style>DR</Style><Visible>0</Visible><Order>1</Order>
    <Choices><C VId="4">Petrol</C></Choices></A>
  </Attributes></Domain>)";

// Four domains and five categories. Only 100 has two categories, 300 gets its file late in the
// first test, and "../out" would lead out of the folder if it were used as a file name.
const QByteArray kMap = R"(<Map><Domain name="100"><c>555</c><c>556</c></Domain><Domain name="200"><c>777</c></Domain>
  <Domain name="300"><c>888</c></Domain><Domain name="../out"><c>999</c></Domain></Map>)";

// Builds the smallest domain file around the given attributes. The root is called D here and
// Domain in kVehicles; both load, so the reader does not depend on that name. The texts go in
// unescaped.
QByteArray domainFile(const char* id, const QByteArray& attributes) {
  return QByteArray("<D><DId>") + id + "</DId><Attributes>" + attributes + "</Attributes></D>";
}

// The values of a listing as Validate expects them: the domain under cs_id, the category under
// category_id, and a value text under each attribute id. The defaults match the vehicles domain.
Dictionary listing(std::initializer_list<std::pair<const char*, const char*>> entries) {
  Dictionary d;
  d.Add("cs_id", "100");
  d.Add("category_id", "555");
  // setItem and not Add, because an entry may replace one of the two defaults, as {"cs_id", "101"}
  // does for a listing of another domain.
  for (const auto& [k, v] : entries) d.setItem(QString::fromLatin1(k), QString::fromLatin1(v));
  return d;
}

// Whether every attribute of a state is on the domain's defaults.
void expectDefaults(const EbayDomainState& s, const char* where) {
  // Goes through every state and compares it with its own attribute. The choices are compared by
  // address, so a copy with equal contents would fail: being on the defaults means using the
  // domain's dictionary itself.
  for (const EbayAttributeState& a : s.states()) {
    const CGblEbayAttribute& attr = a.attribute();
    EXPECT_EQ(a.visible(), attr.DefaultVisible()) << where << " " << attr.AId().toStdString();
    EXPECT_EQ(a.required(), attr.DefaultRequired()) << where << " " << attr.AId().toStdString();
    EXPECT_EQ(&a.choices(), &attr.DefaultChoices()) << where << " " << attr.AId().toStdString();
    EXPECT_TRUE(a.UseDefaults()) << where << " " << attr.AId().toStdString();
  }
}

// Each test gets its own empty root folder, which plays the part of the program's data folder. The
// files are written first and the catalogue is made afterwards, since a catalogue made without a
// map stays empty.
class EbayDomains : public ::testing::Test {
 protected:
  QString folder() const { return root.filePath(QStringLiteral("ebayattrv2")); }
  QString file(const QString& name) const { return folder() + QLatin1Char('/') + name; }
  // ASSERT_TRUE inside a helper leaves only the helper. A failed write is reported, but the test
  // runs on.
  void write(const QString& name, const QByteArray& text) { ASSERT_TRUE(test::writeEbayFile(file(name), text)); }
  // A file as the group downloads it, in a folder of its own.
  QString download(const QByteArray& text) {
    // The counter gives every download a new name, so that a file which was refused and left in
    // place is not overwritten by the next one.
    const QString p = downloads.filePath(QString::number(++n) + QStringLiteral(".tmp"));
    EXPECT_TRUE(test::writeEbayFile(p, text));
    return p;
  }
  // Puts the map and domain 100 in place and loads the domain through its category. The catalogue
  // is kept in the fixture and not in the test, so that a test can end it while still holding the
  // domain.
  std::shared_ptr<CGblEbayDomain> vehicles() {
    write("attrmapv2.xml", kMap);
    write("100.xml", kVehicles);
    list = std::make_unique<CGblEbayDomainList>(root.path());
    return list->ebayDomainByCateg("555");
  }
  // Holds everything logged since the fixture was made. Tests that run several cases must look for
  // texts special to each case or count from a starting point.
  QString log() const { return root.logLines().join('\n'); }

  // Declared first and so destroyed last: the catalogue and the downloads are gone before the root
  // folder is.
  test::TestRoot root;
  QTemporaryDir downloads;
  int n = 0;
  // Empty until vehicles() is called. Most tests make a catalogue of their own instead.
  std::unique_ptr<CGblEbayDomainList> list;
};

}  // namespace

// ---- the catalogue

TEST_F(EbayDomains, TheMapNamesTheDomainOfEachCategoryAndDomainsLoadOnFirstUse) {
  write("attrmapv2.xml", kMap);
  write("100.xml", kVehicles);
  write("200.xml", domainFile("200", ""));
  CGblEbayDomainList l(root.path());
  EXPECT_EQ(l.folder(), folder());
  EXPECT_EQ(l.mapPath(), file("attrmapv2.xml"));
  // The count covers the names in the map, whether or not a file exists or the name is usable;
  // "../out" is one of the four.
  EXPECT_EQ(l.mapDomainCount(), 4);
  EXPECT_EQ(l.mapCategoryCount(), 5);
  // Only asks the map. That nothing is loaded by it shows two lines further down, and an unknown
  // category gives an empty text.
  EXPECT_EQ(l.CheckEbayDomain("777"), "200");
  EXPECT_EQ(l.CheckEbayDomain("1"), "");
  EXPECT_EQ(l.loadedCount(), 0);
  EXPECT_FALSE(l.GetEbayDomainAt(0));
  EXPECT_FALSE(l.ebayDomainById("100")) << "the lookup by id never loads";
  EXPECT_FALSE(l.ebayDomainByCateg("   "));
  EXPECT_FALSE(l.ebayDomainByCateg(""));
  EXPECT_FALSE(l.ebayDomainByCateg("123"));

  // The first lookup by category reads 100.xml. From here on, lookups by id, by the second
  // category and for a listing must give the very same object, because the editors' states refer
  // to it.
  const auto d = l.ebayDomainByCateg("555");
  ASSERT_TRUE(d);
  EXPECT_EQ(l.ebayDomainById("100"), d);
  EXPECT_EQ(l.ebayDomainByCateg("556"), d) << "one domain for both of its categories";
  EXPECT_EQ(l.ebayDomainForListing("555"), d);
  const auto e = l.ebayDomainByCateg("777");
  ASSERT_TRUE(e);
  EXPECT_EQ(l.loadedCount(), 2);
  EXPECT_EQ(l.GetEbayDomainAt(0), d);
  EXPECT_EQ(l.GetEbayDomainAt(1), e);
  EXPECT_FALSE(l.GetEbayDomainAt(2));
  EXPECT_FALSE(l.GetEbayDomainAt(-1));
  // The loaded domains stand in the order in which they were first asked for, not in that of the
  // map.
  EXPECT_EQ(l.ebayDomains(), (std::vector<std::shared_ptr<CGblEbayDomain>>{d, e}));

  EXPECT_EQ(d->domainId(), "100");
  EXPECT_EQ(d->requestedId(), "100");
  EXPECT_EQ(d->domainName(), "Vehicles");
  EXPECT_EQ(d->promoTop(), "top");
  EXPECT_EQ(d->promoBottom(), "bottom");
  EXPECT_TRUE(d->CatalogEnabled());
  EXPECT_FALSE(e->CatalogEnabled());
  ASSERT_EQ(d->ebayAttributesCount(), 3);
  EXPECT_EQ(d->attributes()[0]->AId(), "1");
  // The file lists the attributes as 1, 3, 2 with the orders 0, 2, 1. The domain sorts them by
  // order, and their position after that equals the order number.
  EXPECT_EQ(d->attributes()[1]->AId(), "2") << "in their order, not the file's";
  EXPECT_EQ(d->attributes()[2]->AId(), "3");
  EXPECT_EQ(d->ebayAttribute("3")->FullName(), "Notes");
  EXPECT_FALSE(d->ebayAttribute("4"));

  // No file yet: none, and the next lookup tries again. A domain id that is no
  // plain file name is never read.
  EXPECT_FALSE(l.ebayDomainByCateg("888"));
  write("300.xml", domainFile("300", ""));
  EXPECT_TRUE(l.ebayDomainByCateg("888"));
  // This is the place where "../out" plus ".xml" would lead from the folder. The file exists, so
  // the failed lookup below comes from the name being refused and not from a missing file.
  ASSERT_TRUE(test::writeEbayFile(root.filePath("out.xml"), domainFile("x", "")));
  EXPECT_FALSE(l.ebayDomainByCateg("999"));

  // Drops the map along with the loaded domains. 100.xml is still on disk, and yet category 555 is
  // no longer found.
  l.ObjectCleanup();
  EXPECT_EQ(l.loadedCount(), 0);
  EXPECT_FALSE(l.ebayDomainByCateg("555"));
}

TEST_F(EbayDomains, AMissingOrUnreadableMapLeavesTheCatalogueEmpty) {
  {
    // In this block there is no map file at all. The second catalogue, below, gets one whose root
    // element is never closed.
    CGblEbayDomainList l(root.path());
    EXPECT_EQ(l.mapDomainCount(), 0);
    EXPECT_FALSE(l.ebayDomainByCateg("555"));
  }
  write("attrmapv2.xml", "<Map><Domain name='1'><c>5</c>");
  CGblEbayDomainList l(root.path());
  EXPECT_EQ(l.mapDomainCount(), 0);
  EXPECT_FALSE(l.ebayDomainByCateg("5"));
}

TEST_F(EbayDomains, AMapThatNamesAnIdTwiceIsRefusedWithALogEntry) {
  // One repeat refuses the whole map, including the entries before it, so both counts are 0.
  // Otherwise it would depend on the order of the file which domain a category belongs to.
  struct Case {
    const char* map;
    const char* why;
  } cases[] = {
      {"<M><D name='1'><c>5</c></D><D name='2'><c>5</c></D></M>", "names the category 5 twice"},
      {"<M><D name='1'><c>5</c></D><D name='1'><c>6</c></D></M>", "names the domain 1 twice"},
  };
  for (const Case& c : cases) {
    write("attrmapv2.xml", c.map);
    // The domain file is sound, so the lookup can fail only because of the map.
    write("1.xml", domainFile("1", ""));
    CGblEbayDomainList l(root.path());
    EXPECT_EQ(l.mapDomainCount(), 0) << c.map;
    EXPECT_EQ(l.mapCategoryCount(), 0) << c.map;
    EXPECT_FALSE(l.ebayDomainByCateg("5")) << c.map;
    EXPECT_TRUE(log().contains(QLatin1String(c.why))) << log().toStdString();
  }
}

TEST_F(EbayDomains, DomainFilesThatBreakTheRulesAreNotLoaded) {
  // The orders of n attributes must be 0 to n - 1 without a repeat. With two attributes, 0 and 1
  // are allowed and 2 is refused; a missing order reads as -1 and is refused in the same way. One
  // bad attribute refuses the whole domain.
  struct Case {
    const char* label;
    QByteArray text;
    const char* logged;  // null: refused without a log entry of its own
  } cases[] = {
      {"repeated attribute id", domainFile("1", "<A><AId>7</AId><Order>0</Order></A><A><AId>7</AId><Order>1</Order></A>"),
       "the attribute id 7 repeats"},
      {"repeated order", domainFile("1", "<A><AId>7</AId><Order>0</Order></A><A><AId>8</AId><Order>0</Order></A>"),
       "attributes 7 and 8 have the same order 0"},
      {"order out of range", domainFile("1", "<A><AId>7</AId><Order>0</Order></A><A><AId>8</AId><Order>2</Order></A>"),
       "attribute 8 has the order 2, outside 0 to 1"},
      {"no order", domainFile("1", "<A><AId>7</AId></A>"), "attribute 7 has the order -1"},
      {"repeated choice", domainFile("1", "<A><AId>7</AId><Order>0</Order><Choices><C VId='1'/><C VId='1'/></Choices></A>"),
       "the choice id '1' repeats"},
      {"attribute without id", domainFile("1", "<A><Order>0</Order></A>"), "an attribute has no AId"},
      {"no DId", "<D><Attributes/></D>", "the file has no DId"},
      {"not XML", "<D><DId>1</DId>", "does not parse"},
  };
  write("attrmapv2.xml", "<M><D name='1'><c>5</c></D></M>");
  for (const Case& c : cases) {
    write("1.xml", c.text);
    CGblEbayDomainList l(root.path());
    // The log grows over all cases, so each case counts the refusals that were there before it and
    // looks only at those that came after.
    auto refusals = [&] { return root.logLines().filter(QStringLiteral("Item specifics domain 1 not loaded: ")); };
    const int before = static_cast<int>(refusals().size());
    EXPECT_FALSE(l.ebayDomainByCateg("5")) << c.label;
    const QStringList lines = refusals().mid(before);
    // Asserted because the next line uses the first entry. Exactly one line per refusal also means
    // that a reason is not reported twice.
    ASSERT_EQ(lines.size(), 1) << c.label;
    EXPECT_TRUE(lines[0].contains(QLatin1String(c.logged))) << c.label << ": " << lines[0].toStdString();
    // The same file is neither read nor logged again; a corrected file loads.
    EXPECT_FALSE(l.ebayDomainByCateg("5"));
    // The count has not moved, so the second lookup did not log again. Editors may ask for a
    // domain often, and a broken file would otherwise fill the log.
    EXPECT_EQ(refusals().size(), before + 1) << c.label;
    // The refusal belongs to the file as it was, not to its name: once the contents change, the
    // same catalogue reads it again. The spaces after the root element are legal XML.
    write("1.xml", domainFile("1", "<A><AId>7</AId><Order>0</Order></A>") + "   ");
    EXPECT_TRUE(l.ebayDomainByCateg("5")) << c.label;
  }
}

TEST_F(EbayDomains, ADomainWithoutAttributes) {
  write("attrmapv2.xml", "<M><D name='1'><c>5</c></D></M>");
  write("1.xml", "<D><DId>1</DId></D>");
  CGblEbayDomainList l(root.path());
  const auto d = l.ebayDomainByCateg("5");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->ebayAttributesCount(), 0);
  EXPECT_FALSE(d->AttributesRequired());
  // Neither an empty dictionary nor a null pointer is an error when the domain requires nothing.
  // The flag and the message are both left as the caller set them.
  Dictionary none;
  bool valid = true;
  QString msg = "untouched";
  d->Validate(&none, "5", valid, msg);
  d->Validate(nullptr, "5", valid, msg);
  EXPECT_TRUE(valid);
  EXPECT_EQ(msg, "untouched");
}

// ---- checking a listing's values

TEST_F(EbayDomains, ValidateReportsMissingAndObsoleteValues) {
  const auto d = vehicles();
  ASSERT_TRUE(d);
  // Drive becomes required only through a dependency, and that does not count here: the domain
  // itself knows just the defaults.
  EXPECT_FALSE(d->AttributesRequired());

  struct Case {
    const char* label;
    Dictionary values;
    const char* msg;
    // Whether Validate clears the listing's values. It does so when the domain is missing or
    // different, and also when the category is missing. When only the category differs, the
    // attribute ids still belong to this domain, so the values stay.
    bool emptied;
  };
  Dictionary noCategory;
  noCategory.Add("cs_id", "100");
  noCategory.Add("1", "1\\;Car");
  Dictionary noDomain;
  noDomain.Add("category_id", "555");
  Dictionary otherDomain = listing({{"cs_id", "101"}});
  // 556 belongs to the same domain as 555. The values are reported as obsolete because they were
  // chosen for the other category, but they are kept.
  Dictionary otherCategory = listing({{"category_id", "556"}, {"1", "3\\;Boat"}});
  std::vector<Case> cases = {
      {"no category", noCategory, "Item Specifics are incomplete", true},
      {"no domain", noDomain, "Item Specifics are incomplete", true},
      {"another domain", otherDomain, "Item Specifics are obsolete", true},
      {"another category", otherCategory, "Item Specifics are obsolete", false},
  };
  // Not const, because Validate may empty the dictionary it is given. The count is taken first so
  // that "kept" can be told from "emptied".
  for (Case& c : cases) {
    const int count = c.values.Count();
    bool valid = true;
    QString msg;
    d->Validate(&c.values, "555", valid, msg);
    EXPECT_FALSE(valid) << c.label;
    EXPECT_EQ(msg, QLatin1String(c.msg)) << c.label;
    EXPECT_EQ(c.values.Count(), c.emptied ? 0 : count) << c.label;
  }

  // A domain with an attribute required by default wants values.
  write("attrmapv2.xml", "<M><D name='1'><c>5</c></D></M>");
  write("1.xml", domainFile("1", "<A><AId>7</AId><Order>0</Order><Required>1</Required></A>"));
  CGblEbayDomainList l(root.path());
  const auto r = l.ebayDomainByCateg("5");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->AttributesRequired());
  bool valid = true;
  QString msg;
  // With a required attribute, having no values at all is an error, while the domain without
  // attributes accepted the same null pointer.
  r->Validate(nullptr, "5", valid, msg);
  EXPECT_FALSE(valid);
  EXPECT_EQ(msg, "Item Specifics are required for this category");
}

TEST_F(EbayDomains, ValidateFollowsTheDependenciesOfTheValuesChosen) {
  const auto d = vehicles();
  ASSERT_TRUE(d);
  // Validate applies the dependencies of the chosen values before it judges the rest. A car makes
  // Drive required with its default choice 4; a bike swaps the choices for 5 and 6, so the same
  // "4\\;Petrol" is now refused. A value for a hidden attribute is an error, as Drive is under a
  // boat and Notes under a bike. With "2\\;Bike@@1\\;Car" the last value counts, so petrol is
  // allowed again.
  struct Case {
    const char* label;
    Dictionary values;
    bool valid;
  } cases[] = {
      {"nothing chosen", listing({}), true},
      {"a car makes Drive required", listing({{"1", "1\\;Car"}}), false},
      {"a car with its drive", listing({{"1", "1\\;Car"}, {"2", "4\\;Petrol"}}), true},
      {"a car with a drive that is no choice", listing({{"1", "1\\;Car"}, {"2", "5\\;Pedal"}}), false},
      {"a bike offers other drives", listing({{"1", "2\\;Bike"}, {"2", "5\\;Pedal"}}), true},
      {"a bike's drive is not required", listing({{"1", "2\\;Bike"}}), true},
      {"a bike has no petrol", listing({{"1", "2\\;Bike"}, {"2", "4\\;Petrol"}}), false},
      {"a bike hides the notes", listing({{"1", "2\\;Bike"}, {"2", "5\\;Pedal"}, {"3", "-3\\;x"}}), false},
      {"a car keeps the notes", listing({{"1", "1\\;Car"}, {"2", "4\\;Petrol"}, {"3", "-3\\;x"}}), true},
      {"a boat leaves Drive hidden", listing({{"1", "3\\;Boat"}, {"2", "4\\;Petrol"}}), false},
      {"the last of several values decides", listing({{"1", "2\\;Bike@@1\\;Car"}, {"2", "4\\;Petrol"}}), true},
      {"a value for an attribute the domain lacks", listing({{"9", "-3\\;x"}}), false},
      {"a kind that is no choice", listing({{"1", "8\\;Plane"}}), false},
  };

  // An editor that has made its own choices keeps them through every check.
  EbayDomainState editor(d);
  editor.ProcessDependencies(*d->ebayAttribute("1"), "2");
  // A reference into the editor's state and not a snapshot, so the checks inside the loop see any
  // change that Validate might cause there.
  const EbayAttributeState& drive = *editor.state("2");
  ASSERT_TRUE(drive.visible());
  ASSERT_EQ(drive.choices().Keys(), (QStringList{"5", "6"}));

  for (Case& c : cases) {
    bool valid = true;
    QString msg = "untouched";
    d->Validate(&c.values, "555", valid, msg);
    EXPECT_EQ(valid, c.valid) << c.label;
    // The message is the same for every kind of failure; it does not say which attribute was
    // wrong. A passing check leaves the text alone.
    EXPECT_EQ(msg, c.valid ? "untouched" : "Validation error in Item Specifics") << c.label;
    // A state made right after the check must start on the defaults. If Validate wrote its
    // dependencies into the shared domain, the car of one case would still show here and in the
    // next case.
    const EbayDomainState fresh(d);
    expectDefaults(fresh, c.label);
    EXPECT_TRUE(drive.visible()) << c.label;
    EXPECT_FALSE(editor.state("3")->visible()) << c.label;
    EXPECT_EQ(drive.choices().Keys(), (QStringList{"5", "6"})) << c.label;
  }
}

// ---- dependencies on an editor's state

TEST_F(EbayDomains, DependenciesShowHideAndRequireTargetsWithTheirEvents) {
  const auto d = vehicles();
  ASSERT_TRUE(d);
  EbayDomainState s(d);
  expectDefaults(s, "new");
  EXPECT_FALSE(s.AttributesRequired());
  QStringList events;
  // The three signals are written into one list, so that the order between them can be checked as
  // well and not only the number of each.
  QObject::connect(&s, &EbayDomainState::UpdateVisibility, [&](const CGblEbayAttribute* a) { events << "visible " + a->AId(); });
  QObject::connect(&s, &EbayDomainState::UpdateValues, [&](const CGblEbayAttribute* a) { events << "values " + a->AId(); });
  QObject::connect(&s, &EbayDomainState::CheckRequired, [&](const CGblEbayAttribute* a) { events << "required " + a->AId(); });
  const CGblEbayAttribute& kind = *d->ebayAttribute("1");
  EbayAttributeState& drive = *s.state("2");
  EbayAttributeState& notes = *s.state("3");

  s.ProcessDependencies(kind, "1");  // a car: Drive shown and required, Notes on its defaults
  // There is no "values 2", because a car does not change the choices. Notes has no dependency for
  // a car and is on its defaults already, so it sends nothing. The dependency also names attribute
  // 99, which the domain lacks; it is passed over.
  EXPECT_EQ(events, (QStringList{"visible 2", "required 2"}));
  EXPECT_TRUE(drive.visible());
  EXPECT_TRUE(drive.required());
  EXPECT_FALSE(drive.UseDefaults());
  EXPECT_EQ(&drive.choices(), &drive.attribute().DefaultChoices());
  EXPECT_TRUE(notes.UseDefaults());
  // The state answers for the present moment: Drive is required now, although AttributesRequired
  // of the domain stays false.
  EXPECT_TRUE(s.AttributesRequired());

  events.clear();
  s.ProcessDependencies(kind, "2");  // a bike: Drive shown, not required, other choices; Notes hidden
  // Targets are handled in the order of the file, and each sends visible, then values if its
  // choices changed, then required. The required signal comes although a bike says nothing about
  // it: Drive goes back from required to its default. The action type "XX" is unknown and has no
  // effect.
  EXPECT_EQ(events, (QStringList{"visible 2", "values 2", "required 2", "visible 3", "required 3"}));
  EXPECT_TRUE(drive.visible());
  EXPECT_FALSE(drive.required());
  EXPECT_EQ(drive.choices().Keys(), (QStringList{"5", "6"}));
  EXPECT_EQ(drive.choices().item("6").toString(), "Electric");
  EXPECT_FALSE(notes.visible());
  EXPECT_FALSE(notes.UseDefaults());
  EXPECT_FALSE(s.AttributesRequired());

  events.clear();
  s.ProcessDependencies(kind, "2");  // the same again: every target handled, the choices did not change
  EXPECT_EQ(events, (QStringList{"visible 2", "required 2", "visible 3", "required 3"}));

  events.clear();
  s.ProcessDependencies(kind, "3");  // a boat: no dependency, both go back to their defaults
  // Drive gets its own choices back and so sends "values 2"; the choices of Notes never changed,
  // so there is none for it.
  EXPECT_EQ(events, (QStringList{"visible 2", "values 2", "required 2", "visible 3", "required 3"}));
  expectDefaults(s, "after a boat");

  events.clear();
  // A target without a dependency sends signals only when it has something to undo. The bike above
  // differs: its targets have a dependency and were handled again even without a change.
  s.ProcessDependencies(kind, "3");  // on their defaults already: nothing happens
  EXPECT_TRUE(events.isEmpty());

  s.ProcessDependencies(kind, "1");
  s.RestoreDefaults();
  expectDefaults(s, "restored");
}

TEST_F(EbayDomains, EachEditorHasItsOwnState) {
  auto d = vehicles();
  ASSERT_TRUE(d);
  // Both states refer to the same domain object. What an editor changes has to live in its state,
  // since a change to the domain would show in every other editor.
  EbayDomainState one(d), two(d);
  const CGblEbayAttribute& kind = *d->ebayAttribute("1");
  const CGblEbayAttribute& drive = *d->ebayAttribute("2");
  one.ProcessDependencies(kind, "1");
  EXPECT_TRUE(one.state(drive).visible());
  EXPECT_FALSE(two.state(drive).visible());
  expectDefaults(two, "the other editor");

  // Each checks its inputs with its own required state.
  const Dictionary all;
  QString msg;
  // The same empty value fails in one editor and passes in the other, because the required flag
  // comes from the state that is asked.
  EXPECT_FALSE(one.Validate(drive, "", all, msg));
  EXPECT_EQ(msg, "Drive is required");
  EXPECT_TRUE(two.Validate(drive, "", all, msg));
  EXPECT_FALSE(drive.DefaultVisible());
  EXPECT_FALSE(drive.DefaultRequired());
  // An id that the domain does not have gives a null pointer, so callers with an id from outside
  // must test the result before using it.
  EXPECT_FALSE(one.state(QStringLiteral("42")));

  // An editor's state keeps its domain alive after the catalogue ends.
  const std::weak_ptr<const CGblEbayDomain> held = d;
  list.reset();
  d.reset();
  EXPECT_FALSE(held.expired());
  EXPECT_TRUE(one.state(QStringLiteral("2"))->required());
}

// ---- the group's files

TEST_F(EbayDomains, ADownloadedFileReplacesTheOldOneInOneMove) {
  setDebugSink(std::make_unique<CUtlDebugOn>());  // informational lines too
  QStringList notices, statuses;
  // Made while neither the folder nor a map exists. Files can be taken in all the same, which is
  // how a first download works.
  CGblEbayDomainList l(root.path());
  l.setNotices([&](const QString& t, int indent) { notices << QString::number(indent) + " " + t; },
               [&](const QString& t) { statuses << t; });
  const QString first = download(domainFile("1", ""));
  ASSERT_TRUE(l.AddFile("1.xml", first));
  EXPECT_EQ(test::fileBytes(file("1.xml")), domainFile("1", ""));
  // The download is moved and not copied, so nothing is left behind under its temporary name.
  EXPECT_FALSE(QFileInfo::exists(first));
  EXPECT_EQ(notices, QStringList{"1 Saving domain '1.xml' locally."});
  // The folder is made when the first file is saved, not when the catalogue is created.
  EXPECT_TRUE(log().contains("CREATING DOMAIN FOLDER " + folder()));
  EXPECT_TRUE(log().contains("WRITING DOMAIN FILE 1.xml"));

  const QByteArray changed = domainFile("1", "<A><AId>7</AId><Order>0</Order></A>");
  ASSERT_TRUE(l.ModFile("1.xml", download(changed)));
  EXPECT_EQ(test::fileBytes(file("1.xml")), changed);
  EXPECT_TRUE(log().contains("DELETING DOMAIN FILE 1.xml"));

  // The map and other files arrive the same way; the folder keeps no sub-folders.
  ASSERT_TRUE(l.AddFile("attrmapv2.xml", download("<M><D name='1'><c>5</c></D></M>")));
  // Only domain files and the map have to load before they are accepted; "hello" is no XML and is
  // stored as it is.
  ASSERT_TRUE(l.AddFile("readme.txt", download("hello")));
  EXPECT_EQ(test::fileBytes(file("readme.txt")), "hello");
  EXPECT_FALSE(l.AddFile("notes/readme.txt", download("hello")));
  EXPECT_FALSE(QFileInfo::exists(file("notes")));
  // A new catalogue finds both the map and the domain that were just saved, so the files are in
  // the place and under the names it looks for.
  CGblEbayDomainList next(root.path());
  EXPECT_TRUE(next.ebayDomainByCateg("5"));

  notices.clear();
  ASSERT_TRUE(l.DelFile("1.xml"));
  EXPECT_FALSE(QFileInfo::exists(file("1.xml")));
  EXPECT_EQ(statuses, QStringList{"Deleting local domains"});
  EXPECT_EQ(notices, QStringList{"1 Deleting local domain '1.xml'."});
  // Deleting has succeeded if the file is not there afterwards, so repeating it is no error.
  EXPECT_TRUE(l.DelFile("1.xml")) << "a file that is gone already";
}

TEST_F(EbayDomains, ADownloadThatWouldNotLoadLeavesTheFileInUse) {
  QStringList notices;
  write("attrmapv2.xml", "<M><D name='1'><c>5</c></D></M>");
  const QByteArray good = domainFile("1", "<A><AId>7</AId><Order>0</Order></A>");
  write("1.xml", good);
  CGblEbayDomainList l(root.path());
  // The second callback is left empty. The catalogue has to work without one.
  l.setNotices([&](const QString& t, int) { notices << t; }, {});
  struct Case {
    const char* name;
    QByteArray text;
    const char* why;
  } cases[] = {
      {"1.xml", domainFile("1", "<A><AId>7</AId><Order>0</Order></A><A><AId>7</AId><Order>1</Order></A>"),
       "the attribute id 7 repeats"},
      {"1.xml", domainFile("1", "<A><AId>7</AId><Order>1</Order></A><A><AId>8</AId><Order>1</Order></A>"),
       "have the same order 1"},
      {"1.xml", "<D><DId>1</DId><Attributes>", "does not parse"},
      {"attrmapv2.xml", "<M><D name='1'><c>5</c><c>5</c></D></M>", "names the category 5 twice"},
  };
  for (const Case& c : cases) {
    notices.clear();
    const QString name = QLatin1String(c.name);
    // The bytes in use before the attempt. They must be identical afterwards, which holds only if
    // a download is checked before the old file is touched.
    const QByteArray old = test::fileBytes(file(name));
    EXPECT_FALSE(l.ModFile(name, download(c.text))) << c.why;
    EXPECT_EQ(test::fileBytes(file(name)), old) << c.why;
    // The saving notice is sent before the check, so a refusal shows as two lines, the second
    // naming the error. The reason itself is found only in the log.
    EXPECT_EQ(notices, (QStringList{"Saving domain '" + name + "' locally.", "Error on saving domain '" + name + "' locally."}));
    EXPECT_TRUE(log().contains("Error saving downloaded domain '" + name + "'"));
    EXPECT_TRUE(log().contains(QLatin1String(c.why))) << c.why;
  }
  // A download that is gone keeps the old file too.
  EXPECT_FALSE(l.AddFile("1.xml", downloads.filePath("missing.tmp")));
  EXPECT_EQ(test::fileBytes(file("1.xml")), good);
  // After all the refused downloads the map and the domain still load, so the catalogue goes on
  // with the files it had.
  EXPECT_TRUE(l.ebayDomainByCateg("5"));
}

TEST_F(EbayDomains, NamesThatLeadOutOfTheFolderAreRefused) {
  QStringList notices;
  // Its content does not matter here. Writing it makes sure that the folder exists, which the link
  // made below needs.
  write("attrmapv2.xml", "<M/>");
  CGblEbayDomainList l(root.path());
  l.setNotices([&](const QString& t, int) { notices << t; }, {});
  const QString outside = root.filePath("victim.xml");
  ASSERT_TRUE(test::writeEbayFile(outside, "keep"));
  QDir().mkpath(root.filePath("elsewhere"));
  // A link inside the folder that points outside it. "link/x.xml" contains no "..", so looking at
  // the text of the name for parent steps would not be enough on its own.
  ASSERT_TRUE(QFile::link(root.filePath("elsewhere"), file("link")));

  for (const char* name : {"../victim.xml", "a/../../victim.xml", "/tmp/x.xml", "..\\victim.xml", "", "a//b.xml",
                           "./x.xml", "link/x.xml"}) {
    // Cleared for each name because the notices are checked by position: 0 and 1 come from
    // AddFile, 2 and 3 from DelFile. value() gives an empty text for a missing position, so too
    // few notices fail the check instead of ending the program.
    notices.clear();
    const QString n = QString::fromLatin1(name);
    const QString from = download(domainFile("1", ""));
    EXPECT_FALSE(l.AddFile(n, from)) << name;
    EXPECT_TRUE(QFileInfo::exists(from)) << name << ": nothing is moved";
    EXPECT_EQ(notices.value(1), "Error on saving domain '" + n + "' locally.") << name;
    EXPECT_FALSE(l.DelFile(n)) << name;
    EXPECT_EQ(notices.value(3), "Error on deleting local domain '" + n + "'.") << name;
    EXPECT_TRUE(log().contains("Error deleting domain '" + n + "'")) << name;
  }
  // The names above include ones that lead to this very file, so it would have been overwritten or
  // deleted if any of them had been followed.
  EXPECT_EQ(test::fileBytes(outside), "keep");
  EXPECT_TRUE(QDir(root.filePath("elsewhere")).isEmpty());
}

// ---- the application object

TEST(EbayDomainMember, TheApplicationMakesTheCatalogueOnFirstUse) {
  test::prepareAppTestEnv();
  // Removes the variable for the whole process before the application starts, so that a value set
  // on the machine cannot play a part in where the files are looked for.
  qunsetenv("KYPRO_ROOT");
  test::TestRoot root;
  ASSERT_TRUE(test::writeEbayFile(root.filePath("ebayattrv2/attrmapv2.xml"), "<M><D name='1'><c>5</c></D></M>"));
  ASSERT_TRUE(test::writeEbayFile(root.filePath("ebayattrv2/1.xml"), "<D><DId>1</DId></D>"));
  QString dir = root.path();
  ASSERT_TRUE(KyGlobals::KyApp().init(dir, QStringLiteral("JdPro"), QStringLiteral("100"), false));
  // Watches the catalogue without owning it, so that its end can be seen after the application
  // object is cleaned up.
  std::weak_ptr<CGblEbayDomainList> held;
  {
    // The shared pointer lives only inside this block. If it were still held below, the catalogue
    // would outlive the cleanup and the last check would fail.
    const auto l = KyGlobals::KyApp().memberAs<CGblEbayDomainList>(AppMember::EbayDomainList);
    ASSERT_TRUE(l);
    // Both ways of asking must give the same object; two catalogues would each load domains of
    // their own.
    EXPECT_EQ(KyGlobals::KyApp().EbayDomainList(), l);
    EXPECT_TRUE(l->ebayDomainByCateg("5"));
    held = l;
  }
  EXPECT_FALSE(held.expired());
  KyGlobals::KyAppCleanup();
  EXPECT_TRUE(held.expired()) << "released with the application object";
}
