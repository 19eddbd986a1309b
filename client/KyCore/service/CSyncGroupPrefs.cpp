/*
 * Keeps the user's preferences in step with the service through one CSyncGroup, whose objects are
 * "global", "personal" and one "site_<id>" for each site. Local changes reach the group through
 * the signals hooked up in connectSources, which mark the matching object as modified. In a run,
 * SyncStart and SyncHandleResp forward to the group and add the user's messages; the group then
 * calls back, GetUploadCmd writing a site's settings into the request and ModObj applying a
 * received object. m_mapProcessing separates the two directions: while it is set, modification
 * signals are ignored, so values coming from the service are not queued as the user's own edits.
 */
#include "service/CSyncGroupPrefs.h"

#include <QHash>
#include <pugixml.hpp>

#include "app/AppMembers.h"
#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CRSA.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/Utilities.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldSiteInfo.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrPartner.h"
#include "listings/CUsrPartnerList.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileItemSite.h"
#include "listings/CUsrProfileList.h"
#include "service/CSync.h"
#include "service/CSyncGroup.h"
#include "service/SyncMembers.h"

namespace ky {

namespace {

// The object is made on demand through this factory and is tied to the CSync that asked for it.
const SyncMembers::Registration prefsMember{SyncMember::SyncGroupPrefs, [](CSync& sync) -> ObjectRef {
                                              return std::make_shared<CSyncGroupPrefs>(sync);
                                            }};

const QString kGlobal = QStringLiteral("global");
const QString kPersonal = QStringLiteral("personal");
const QString kSitePrefix = QStringLiteral("site_");
const QString kYahooKey = QStringLiteral("yahoo_security_key");

QString qs(const char* s) { return QString::fromUtf8(s); }

// The preference field of each name the service uses (the last column of the
// preferences table), and its kind letter.
struct ServiceField {
  // number is the index handed to CUsrPrefs::fieldAt, and kind selects how applyGlobal converts
  // the text before storing it.
  int number = 0;
  char kind = 'S';
};

const QHash<QString, ServiceField>& serviceFields() {
  // Built once, on first use, from the preferences table itself, so a field added there with a
  // service name is found here without a second list to maintain.
  static const QHash<QString, ServiceField> table = [] {
    QHash<QString, ServiceField> t;
// Rows with an empty service name are skipped, and so are rows whose name holds a comma, since
// such a text is not a single element name. The kind is turned into text and only its first letter
// is kept.
#define KY_PREFS_SERVICE_NAME(n, prop, key, kind, label, def, mand, max, svc)  \
  if (QStringLiteral(svc).size() && QStringLiteral(svc).indexOf(QLatin1Char(',')) < 0) \
    t.insert(QStringLiteral(svc), ServiceField{n, #kind[0]});
    KY_USRPREFS_FIELDS(KY_PREFS_SERVICE_NAME)
#undef KY_PREFS_SERVICE_NAME
    return t;
  }();
  return table;
}

// The plain elements of "global": flags, texts and amounts.
const QStringList& globalPlain() {
  // A name listed here is still ignored by applyGlobal unless serviceFields also knows it: this
  // list decides which elements are looked at, the table decides where the value goes.
  static const QStringList names = {
      QStringLiteral("def_image_sizing"), QStringLiteral("disp_pmt_box"), QStringLiteral("disp_shipp_details"),
      QStringLiteral("c2it_accepted"), QStringLiteral("other_accepted"), QStringLiteral("autopay_accepted"),
      QStringLiteral("ccard_direct_accepted"), QStringLiteral("ccard_verisign_accepted"),
      QStringLiteral("master_accepted"), QStringLiteral("amx_accepted"), QStringLiteral("discover_accepted"),
      QStringLiteral("money_order_accepted"), QStringLiteral("cod_accepted"), QStringLiteral("check_accepted"),
      QStringLiteral("amazon_accepted"), QStringLiteral("paydirect_accepted"), QStringLiteral("no_bidpay"),
      QStringLiteral("ts_status"), QStringLiteral("tshop_enabled"), QStringLiteral("use_squaretrade"),
      QStringLiteral("wb_auto_send"), QStringLiteral("use_ky_checkout"), QStringLiteral("shipping_option_1"),
      QStringLiteral("shipping_option_2"), QStringLiteral("custom_shipping"), QStringLiteral("custom_shipping_1"),
      QStringLiteral("usps_api_certified"),
      // texts
      QStringLiteral("misc_text"), QStringLiteral("other_description"), QStringLiteral("ccard_direct_instructions"),
      QStringLiteral("ky_checkout_custom_text"), QStringLiteral("shipping_1_carrier"),
      QStringLiteral("shipping_2_carrier"), QStringLiteral("custom_shipping_carrier"),
      QStringLiteral("custom_shipping_carrier_1"),
      // amounts
      QStringLiteral("escrow_amount"), QStringLiteral("shipping_1_amount"), QStringLiteral("shipping_2_amount"),
      QStringLiteral("custom_shipping_amount"), QStringLiteral("custom_shipping_amount_1")};
  return names;
}

// The named values of "global": kind of element -> the names it may carry.
const QHash<QString, QStringList>& globalNamed() {
  // The outer key is the element's tag and the list holds the values its "name" attribute may
  // have. A known tag with an unlisted name is skipped without failing the object.
  static const QHash<QString, QStringList> kinds = [] {
    QHash<QString, QStringList> k;
    k.insert(QStringLiteral("englobal"),
             {QStringLiteral("paypal_id"), QStringLiteral("c2it_id"), QStringLiteral("st_seal_id")});
    k.insert(QStringLiteral("shop"), {QStringLiteral("hasShop"), QStringLiteral("pri_col"), QStringLiteral("sec_col"),
                                      QStringLiteral("acc_col"), QStringLiteral("lig_col"), QStringLiteral("ts_url"),
                                      QStringLiteral("ts_logo"), QStringLiteral("ts_title"), QStringLiteral("ts_motto")});
    k.insert(QStringLiteral("enpay_part"), {QStringLiteral("propay_username")});
    k.insert(QStringLiteral("glint"),
             {QStringLiteral("gl_aratio"), QStringLiteral("gl_bgc"), QStringLiteral("gl_display")});
    k.insert(QStringLiteral("ihost"), {QStringLiteral("expire_days")});
    QStringList tmpl = {QStringLiteral("section_header"), QStringLiteral("payment_text"),
                        QStringLiteral("shipping_text")};
    // Adds display_1, title_1, text_1 and so on up to text_5: 15 names besides the three fixed
    // ones.
    for (int i = 1; i <= 5; ++i)
      tmpl << QStringLiteral("display_%1").arg(i) << QStringLiteral("title_%1").arg(i)
           << QStringLiteral("text_%1").arg(i);
    k.insert(QStringLiteral("template"), tmpl);
    return k;
  }();
  return kinds;
}

// The site options of eBay that travel as elements of their own name.
const QStringList& ebayOwnElements() {
  // GetUploadCmd writes these options under their own tag instead of as "var" elements, and
  // applySite reads them back by the same list, so both directions must agree on it.
  static const QStringList names = {QStringLiteral("auto_resubmit"), QStringLiteral("auto_resubmit_counter"),
                                    QStringLiteral("add_payment_instr"), QStringLiteral("ebay_st_category"),
                                    QStringLiteral("ebay_st_duration")};
  return names;
}

// A Boolean text in any of the forms the service uses ("true", "False", "0").
bool readBoolean(const QString& text, bool& value) {
  // Blank text is reported as unreadable even if the conversion accepts it. value is overwritten
  // in every case, so callers must look at the result before using it.
  bool ok = false;
  value = Variant(text).toBool(&ok);
  return ok && !text.trimmed().isEmpty();
}

}  // namespace

CSyncGroupPrefs::CSyncGroupPrefs(CSync& sync) : m_sync(sync) {
  kyLog(QStringLiteral("CUsrGroupPrefs class Initialized"));
  CKyApp& app = sync.app();
  // The group is given this object as its owner and calls back into it for its events.
  m_group = std::make_unique<CSyncGroup>(*this);
  m_profiles = app.memberAs<CUsrProfileList>(AppMember::UsrProfileList);
  // Depends on m_profiles, which has to be fetched just before; without a profile list the default
  // profile stays null and the site methods report an error.
  m_default = defaultProfile();
  m_partners = app.memberAs<CUsrPartnerList>(AppMember::UsrPartnerList);
  if (!m_group->init(QStringLiteral("PREFS"), QStringLiteral("Preferences"), QStringLiteral("Preference"), 1, true,
                     kPersonal, true, false, true)) {
    // No map yet: every object is a pending "Add" that the service's copy replaces.
    QStringList names = {kGlobal, kPersonal};
    // Takes all sites, including the two that QueryObjs leaves out through siteIds(true).
    for (const QString& id : siteIds(false)) names << kSitePrefix + id;
    // The additions are bracketed as one batch of group actions. The timestamp 0 marks them as
    // older than any real change, whereas the signal handlers pass -1.
    m_group->StartGroupActions();
    for (const QString& n : names) {
      m_group->AddObj(n, QString(), 0);
      kyLog(n + QStringLiteral(" object added with timestamp 0"));
    }
    m_group->EndGroupActions();
  }
  m_prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  // Comes last because it hooks up only the sources that are already set; m_prefs is fetched on
  // the line before, and a source still null here would never be listened to.
  connectSources();
}

CSyncGroupPrefs::~CSyncGroupPrefs() {
  kyLog(QStringLiteral("CSyncGroupPrefs TERMINATE"));
  disconnectSources();
}

void CSyncGroupPrefs::ObjectCleanup() {
  // The signals are cut before the group is released, so no handler runs during the teardown.
  // Afterwards m_group is null, and SyncStart, SyncHandleResp and SyncHandleErr answer
  // SYNC_COMPLETE.
  disconnectSources();
  if (m_group) {
    m_group->ObjectCleanup();
    m_group.reset();
  }
  m_prefs.reset();
  m_default.reset();
  m_profiles.reset();
  m_partners.reset();
}

std::shared_ptr<CUsrProfileItem> CSyncGroupPrefs::defaultProfile() const {
  return m_profiles ? m_profiles->GetDefaultProfile() : nullptr;
}

QStringList CSyncGroupPrefs::siteIds(bool forReport) const {
  QStringList ids;
  const auto sites = m_sync.app().memberAs<CGblSiteList>(AppMember::SiteList);
  if (!sites) return ids;
  for (const auto& s : sites->sites()) {
    if (!s) continue;
    const QString id = s->Id();
    // With forReport set, these two ids are dropped, so QueryObjs never reports an object for
    // them.
    if (forReport && (id == QLatin1String("ky_sf") || id == QLatin1String("ebaymotors"))) continue;
    ids << id;
  }
  return ids;
}

void CSyncGroupPrefs::connectSources() {
  if (m_partners)
    m_connections.push_back(connect(m_partners.get(), &CUsrPartnerList::ChildModified, this, [this](IDatItem*) {
      // Changes that arise while the group works through received objects are not the user's, so
      // they must not be marked for upload.
      if (m_mapProcessing || !m_group) return;
      m_group->ModObj(kGlobal, QString(), -1);
      kyLog(QStringLiteral("PartnerList_ChildModified CSyncGroup.ModObj called on global"));
    }));
  if (m_default)
    m_connections.push_back(connect(m_default.get(), &CUsrProfileItem::ChildModified, this, [this](IDatItem* child) {
      if (m_mapProcessing || !m_group || !child) return;
      // The child's key is taken as the site id, so a change under "ebay" marks the object
      // "site_ebay".
      const QString name = kSitePrefix + child->key();
      m_group->ModObj(name, QString(), -1);
      kyLog(QStringLiteral("DefaultProfile_ChildModified CSyncGroup.ModObj called on ") + name);
    }));
  if (m_prefs) {
    m_connections.push_back(
        connect(m_prefs.get(), &CUsrPrefs::FieldModified, this, [this](IDatField*, const QString& tag) {
          if (tag.isEmpty() || m_mapProcessing || !m_group) return;
          // The signal's tag is used directly as the object name, so it has to be the name of one
          // of the group's objects.
          m_group->ModObj(tag, QString(), -1);
        }));
    m_connections.push_back(connect(m_prefs.get(), &CUsrPrefs::UserChanged, this, [this] {
      // Another service user: every object is fetched again.
      if (m_group) m_group->CleanMap();
    }));
  }
}

void CSyncGroupPrefs::disconnectSources() {
  // Each stored connection is cut singly and the list emptied, so calling this from both
  // ObjectCleanup and the destructor does no harm.
  for (const auto& c : m_connections) disconnect(c);
  m_connections.clear();
}

void CSyncGroupPrefs::notify(CSync& sync, const QString& text) { sync.AddNotifierMessage(text, 0); }

// ----- the run

ESyncState CSyncGroupPrefs::SyncStart(CSync& sync, ESyncState newState) {
  if (!m_group) return SYNC_COMPLETE;
  // Remembered because SyncHandleResp is not told the phase and words its messages by it.
  m_phase = newState;
  if (newState == SYNC_PHASE1) {
    // The same 5000 is added as transferred in SyncHandleResp when the run completes, so the two
    // figures must stay equal for the progress to add up.
    sync.SyncAddTotalBytesExpected(5000);
    sync.SyncSetCurrStatus(QStringLiteral("Checking preferences"));
    notify(sync, QStringLiteral("Comparing local and online preferences."));
    // Cleared at the start of a run; applyGlobal sets it again when the store categories really
    // changed.
    if (m_prefs) m_prefs->setUpdated(false);
  } else if (newState == SYNC_PHASE2) {
    notify(sync, QStringLiteral("Start updating preferences."));
  }
  const ESyncState r = m_group->SyncStart(sync, newState);
  if (r == SYNC_COMPLETE) notify(sync, QStringLiteral("Local preferences updated."));
  return r;
}

ESyncState CSyncGroupPrefs::SyncHandleResp(CSync& sync, bool canceled) {
  if (!m_group) return SYNC_COMPLETE;
  const ESyncState r = m_group->SyncHandleResp(sync, canceled);
  // After a cancel the group's state is returned without a message and without counting any bytes.
  if (canceled) return r;
  // Moving from phase 1 to phase 2 means the comparison found differences; completing in phase 1
  // means it found none.
  if (m_phase == SYNC_PHASE1 && r == SYNC_PHASE2) {
    notify(sync, QStringLiteral("Online preferences different from local preferences."));
  } else if (r == SYNC_COMPLETE) {
    notify(sync, m_phase == SYNC_PHASE1 ? QStringLiteral("Local and online preferences are identical.")
                                        : QStringLiteral("Online preferences updated."));
    sync.SyncAddTotalBytesXfer(5000);
  }
  return r;
}

ESyncState CSyncGroupPrefs::SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
  if (!m_group) return SYNC_COMPLETE;
  notify(sync, QStringLiteral("Error on preferences synchronization."));
  return m_group->SyncHandleErr(sync, errcode, errMsg);
}

// ----- the group's events

void CSyncGroupPrefs::AddObj(const QString& name, pugi::xml_node&, QString&) {
  // Nothing is applied for an add: the object is only logged as an error, and a failure noted for
  // an earlier object is forgotten. Received content takes effect through ModObj alone.
  m_failedApply.clear();
  kyErr(QStringLiteral("ADD ATTEMPTED FOR ") + name);
}

void CSyncGroupPrefs::DelObj(const QString& name, const QString&) {
  kyErr(QStringLiteral("DELETE ATTEMPTED FOR ") + name);
}

void CSyncGroupPrefs::MapProcessStart() {
  m_mapProcessing = true;
  kyLog(QStringLiteral("MapProcessStart event raised"));
}

void CSyncGroupPrefs::MapProcessEnd() {
  m_mapProcessing = false;
  kyLog(QStringLiteral("MapProcessEnd event raised"));
}

// Every object gets the same flat size, since a preferences object has no file to measure.
void CSyncGroupPrefs::getSize(const QString&, const QString&, qint64& size) { size = 50; }

void CSyncGroupPrefs::QueryObjs(CSyncGroup& group) {
  QStringList names = {kGlobal, kPersonal};
  for (const QString& id : siteIds(true)) names << kSitePrefix + id;
  for (const QString& n : names) {
    // The checksum is left empty, as in ModObj, so it says nothing about an object's content;
    // local edits become known through the signals instead.
    group.QueryResult(n, QString(), group.CurrTime());
    kyLog(QStringLiteral("GroupPrefs QueryObjs ") + n);
  }
}

void CSyncGroupPrefs::GetUploadCmd(CUtlXMLWriter& writer, const QString& name, CUtlArray&) {
  kyLog(QStringLiteral("GetUploadCmd Event raised for ") + name);
  // Only site objects write anything into the request; for "global" and "personal" the method
  // returns with the writer untouched.
  if (!name.startsWith(kSitePrefix)) return;
  const QString id = name.mid(kSitePrefix.size());
  const std::shared_ptr<CUsrProfileItemSite> s = m_default ? m_default->ItemSiteById(id) : nullptr;
  // Returns before the writer's formatting is switched, so there is nothing to restore on this
  // path.
  if (!s) {
    kyErr(QStringLiteral("GetUploadCmd: the default profile has no settings for site ") + id);
    return;
  }
  // Values go up exactly as they are: no indentation inside their elements.
  const bool pretty = writer.Pretty();
  // The former setting is put back after the last element, so the rest of the request keeps its
  // layout.
  writer.setPretty(false);
  const auto element = [&writer](const QString& tag, const QString& text) {
    writer.TagPush(tag);
    writer.writeData(text);
    writer.TagPop();
  };
  element(QStringLiteral("template_name"), s->TemplateName()->Value().toString());
  element(QStringLiteral("category"), s->Category()->Value().toString());
  const auto sites = m_sync.app().memberAs<CGblSiteList>(AppMember::SiteList);
  const std::shared_ptr<CGblSite> site = sites ? sites->SiteById(id) : nullptr;
  // The second category is sent only for a site that is known and allows two; otherwise the
  // element is missing altogether, not empty.
  if (site && site->TwoCategories()) element(QStringLiteral("category_second"), s->SecondCategory()->Value().toString());
  element(QStringLiteral("counter"), s->CounterStyle()->Value().toString());
  element(QStringLiteral("duration"), s->Duration()->Value().toString());
  const Dictionary& dict = s->SiteSpecific()->Dict();
  for (const auto& [key, value] : dict) {
    const QString text = value.toString();
    if (id == QLatin1String("yahoo") && key == kYahooKey) {
      const std::shared_ptr<CRSA> rsa = m_sync.app().RSA();
      // An empty cipher covers three cases: no RSA object, no key text, or a failed encryption.
      // The test below tells the harmless one, an empty key text, from the other two.
      const QString cipher = (rsa && !text.isEmpty())
                                 ? KyGlobals::RSAEncrypt(text, rsa->PublicKeyN(), rsa->PublicKeyE())
                                 : QString();
      // The key goes to the service only encrypted: without the service's key
      // (or when encryption fails) it is left out rather than sent plain.
      if (cipher.isEmpty() && !text.isEmpty()) {
        kyErr(QStringLiteral("GetUploadCmd: the Yahoo security key could not be encrypted; it is not sent"));
        continue;
      }
      // An empty key text still goes up as an empty element, so the service learns that the option
      // holds nothing.
      element(kYahooKey, cipher);
    } else if (id == QLatin1String("ebay") && ebayOwnElements().contains(key)) {
      element(key, text);
    } else {
      // All other options travel as "var" elements with the key in the "name" attribute, which
      // applySite reads back into the same dictionary.
      writer.TagPush(u"var", {{u"name", key}});
      writer.writeData(text);
      writer.TagPop();
    }
  }
  writer.setPretty(pretty);
  kyLog(QStringLiteral("GetUploadCmd XML = ") + writer.contents());
}

// ----- applying a received object

QString CSyncGroupPrefs::decrypt(const QString& cipher) const {
  // An empty result stands for an empty cipher as well as for a missing secret key; callers
  // receive the same empty text in both cases.
  if (cipher.isEmpty()) return QString();
  const std::shared_ptr<CRSA> rsa = m_sync.app().RSA();
  if (!rsa || rsa->SecretKeyN().isEmpty()) return QString();
  return KyGlobals::RSADecrypt(cipher, rsa->SecretKeyN(), rsa->SecretKeyD());
}

bool CSyncGroupPrefs::setField(IDatField* field, const QString& key, const Variant& value, bool secret) {
  if (!field) return false;
  // The text before and after is compared so that only a real replacement is logged. The value
  // itself is never written to the log, secret or not.
  const QString before = field->Value().toString();
  // The field may refuse a value, for instance by its own limits; callers treat that as a failure
  // of the whole object.
  if (!field->setValue(value)) {
    kyErr(QStringLiteral("PREFS: the service's value of ") + key + QStringLiteral(" was refused"));
    return false;
  }
  if (field->Value().toString() != before)
    kyLog(QStringLiteral("PREFS: the local value of ") + key + QStringLiteral(" is replaced by the service's") +
          (secret ? QStringLiteral(" (secret, not shown)") : QString()));
  return true;
}

void CSyncGroupPrefs::ModObj(const QString& name, pugi::xml_node& node, QString& checksum) {
  kyLog(QStringLiteral("MOD ") + name);
  // Cleared to match the empty checksum QueryObjs reports for the same object.
  checksum.clear();
  // Holds at most the name of the object applied last, and only if that failed; each new object
  // starts with it empty.
  m_failedApply.clear();
  if (!m_prefs) {
    kyErr(QStringLiteral("PREFS: no preferences to apply ") + name + QStringLiteral(" to"));
    m_failedApply = name;
    return;
  }
  // A name that fits none of the three forms leaves ok true, so it is passed over without counting
  // as a failure.
  bool ok = true;
  if (name == kPersonal) ok = applyPersonal(node);
  else if (name == kGlobal) ok = applyGlobal(node);
  else if (name.startsWith(kSitePrefix)) ok = applySite(name.mid(kSitePrefix.size()), node, name);
  if (!ok) {
    kyErr(QStringLiteral("PREFS: ") + name + QStringLiteral(" was not applied completely; nothing of it was saved"));
    m_failedApply = name;
  }
}

bool CSyncGroupPrefs::applyPersonal(const pugi::xml_node& node) {
  // Should the node hold several "email" elements, each is set in turn and the last one stays. A
  // refused value returns before Save.
  for (pugi::xml_node c = node.child("email"); c; c = c.next_sibling("email"))
    if (!setField(m_prefs->UserEmail(), QStringLiteral("email"), Variant(qs(c.text().get())), false)) return false;
  m_prefs->Save();
  return true;
}

bool CSyncGroupPrefs::applyGlobal(const pugi::xml_node& node) {
  const auto& fields = serviceFields();
  // One value by its service name, in its field's kind.
  const auto apply = [this, &fields](const QString& svc, const QString& text, bool secret) -> bool {
    const auto it = fields.constFind(svc);
    // A service name without a field counts as success, so an element this client has no place for
    // does not make the whole object fail.
    if (it == fields.constEnd()) return true;
    IDatField* field = m_prefs->fieldAt(it->number);
    switch (it->kind) {
      // The flag is set only by the exact text "true"; any other text clears it.
      case 'B': return setField(field, svc, Variant(text == QLatin1String("true")), secret);
      case 'C': return setField(field, svc, Variant(ValueDecimal(text)), secret);
      default: return setField(field, svc, Variant(text), secret);
    }
  };
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    // Text and comment nodes between the elements are passed over.
    if (c.type() != pugi::node_element) continue;
    const QString tag = qs(c.name());
    const QString text = qs(c.text().get());
    if (globalPlain().contains(tag)) {
      if (!apply(tag, text, false)) return false;
    } else if (tag == QLatin1String("require_weight")) {
      // Two modes exist here: "all" is kept, and any other text becomes "calc".
      const QString mode = text == QLatin1String("all") ? QStringLiteral("all") : QStringLiteral("calc");
      if (!setField(m_prefs->RequiresWeightMode(), tag, Variant(mode), false)) return false;
    } else if (tag == QLatin1String("ebay_st_categs")) {
      // Compared before setting because setUpdated must be raised only for a real change, and
      // setField returns true for an unchanged value as well.
      if (m_prefs->EbayStoreCategs()->Value().toString() != text) {
        if (!setField(m_prefs->EbayStoreCategs(), tag, Variant(text), false)) return false;
        m_prefs->setUpdated(true);
      }
    } else if (tag == QLatin1String("partner")) {
      const QString key = qs(c.attribute("name").value());
      bool accepted = false;
      // An unreadable flag ends the method with false, before either Save at the end is reached.
      if (!readBoolean(qs(c.attribute("accepted").value()), accepted)) {
        kyErr(QStringLiteral("PREFS: partner ") + key + QStringLiteral(" has no readable accepted flag"));
        return false;
      }
      const std::shared_ptr<CUsrPartner> p = m_partners ? m_partners->Partner(key) : nullptr;
      if (!p) continue;  // a partner the seller's list does not hold
      if (!setField(p->Accepted(), QStringLiteral("partner ") + key, Variant(accepted), false)) return false;
    } else if (const auto kind = globalNamed().constFind(tag); kind != globalNamed().constEnd()) {
      const QString key = qs(c.attribute("name").value());
      if (!kind->contains(key)) continue;
      // The texts of these two element kinds arrive encrypted. The same flag goes to apply as
      // secret, which adds the note to setField's log line.
      const bool encrypted = tag == QLatin1String("englobal") || tag == QLatin1String("enpay_part");
      if (!apply(key, encrypted ? decrypt(text) : text, encrypted)) return false;
    }
    // crm, ffmt and every other element are not ours
  }
  // Both saves wait until every element has been applied, because each failure above returns
  // earlier.
  m_prefs->Save();
  if (m_partners) m_partners->Save();
  return true;
}

bool CSyncGroupPrefs::applySite(const QString& siteId, const pugi::xml_node& node, const QString& objectName) {
  if (!m_profiles) return false;
  const std::shared_ptr<CUsrProfileItemSite> s = m_default ? m_default->ItemSiteById(siteId) : nullptr;
  if (!s) {
    kyErr(QStringLiteral("PREFS: the default profile has no settings for site ") + siteId);
    return false;
  }
  const auto sites = m_sync.app().memberAs<CGblSiteList>(AppMember::SiteList);
  const std::shared_ptr<CGblSite> site = sites ? sites->SiteById(siteId) : nullptr;
  // -1 stands for a site missing from the site list: "account_exists" then deletes nothing and
  // "account_id" fails, while the other elements are still applied to the profile.
  const int siteNum = site ? site->num() : -1;
  // Opened only after the early returns above. From here on the method has a single exit, so
  // EndGroupWork is reached whether or not an element fails.
  m_profiles->StartGroupWork();
  bool ok = true;
  Dictionary& dict = s->SiteSpecific()->Dict();
  // The keys are copied before the dictionary is emptied, since the loop after the elements needs
  // them to log which options the service's copy no longer holds.
  const QStringList before = dict.Keys();
  // The received node replaces the site options as a whole: an option is kept only if an element
  // below puts it back.
  dict.RemoveAll();
  // Stops at the first element that fails; those after it are not looked at.
  for (pugi::xml_node c = node.first_child(); c && ok; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const QString tag = qs(c.name());
    QString text = qs(c.text().get());
    if (tag == QLatin1String("var")) {
      // Line ends are normalized here for "var" texts only; the elements with their own tag are
      // stored as they come.
      dict.setItem(qs(c.attribute("name").value()), Variant(NormalizeLineEnds(text)));
    } else if (tag == QLatin1String("account_exists")) {
      bool exists = true;
      // Only a readable "false" removes the account data; "true" changes nothing, since the data
      // itself comes with "account_id".
      if (!readBoolean(text, exists)) ok = false;
      else if (!exists && siteNum >= 0) m_prefs->SiteInfo()->DelSiteInfo(siteNum);
    } else if (tag == QLatin1String("account_id")) {
      bool seller = false;
      // The seller flag is required: when it is missing or unreadable the object fails and no
      // account is stored.
      if (siteNum < 0 || !readBoolean(qs(c.attribute("seller").value()), seller)) {
        ok = false;
      } else {
        // The decrypted password goes into the account field only, which keeps it protected.
        m_prefs->SiteInfo()->AddSiteInfo(siteNum, decrypt(qs(c.attribute("login").value())),
                                        decrypt(qs(c.attribute("password").value())),
                                        decrypt(qs(c.attribute("email").value())), seller);
      }
    } else if (tag == QLatin1String("template_name")) {
      ok = setField(s->TemplateName(), objectName + QStringLiteral(" template_name"), Variant(text), false);
    } else if (tag == QLatin1String("counter")) {
      ok = setField(s->CounterStyle(), objectName + QStringLiteral(" counter"), Variant(text), false);
    } else if (tag == QLatin1String("category")) {
      ok = setField(s->Category(), objectName + QStringLiteral(" category"), Variant(text), false);
    } else if (tag == QLatin1String("category_second")) {
      ok = setField(s->SecondCategory(), objectName + QStringLiteral(" category_second"), Variant(text), false);
    } else if (tag == QLatin1String("duration")) {
      ok = setField(s->Duration(), objectName + QStringLiteral(" duration"), Variant(text), false);
    } else if (tag == kYahooKey) {
      // The counterpart of the encryption in GetUploadCmd: the dictionary holds the plain key, and
      // only the transfer uses the cipher.
      dict.setItem(kYahooKey, Variant(decrypt(text)));
    } else if (ebayOwnElements().contains(tag)) {
      dict.setItem(tag, Variant(text));
    }
    if (!ok) kyErr(QStringLiteral("PREFS: ") + objectName + QStringLiteral(" stopped at element ") + tag);
  }
  for (const QString& k : before)
    if (!dict.Exists(k))
      kyLog(QStringLiteral("PREFS: the local site option ") + k + QStringLiteral(" of ") + objectName +
            QStringLiteral(" is gone: the service's copy does not hold it"));
  // Preferences and profiles are saved together or not at all, as one object can change both:
  // account data in the first, site settings in the second.
  if (ok) {
    m_prefs->Save();
    m_profiles->Save();
  }
  m_profiles->EndGroupWork();
  return ok;
}

}  // namespace ky
