#pragma once

#include <QString>
#include <memory>

#include "app/ListingTexts.h"
#include "foundation/base/KyObject.h"
#include "foundation/base/Variant.h"

namespace ky {

class CGblSiteCatOrGrp;
class CKyApp;
class CKyAppConst;
class CWrapStamps;

// The core's one entry point for every other program and library: the application
// object, the end of the core, logging, instance counts and object release, the
// site identifiers, and the shared routines the picture library needs. All members
// are static; nothing needs to be created to use them.
class KyGlobals {
 public:
  KyGlobals() = delete;

  // RSA on texts with binary-digit keys: RSADecrypt and RSAEncrypt below.
  static QString KyDecrypt(const QString& sMessage, const QString& sPublicKeyN, const QString& sPublicKeyD);
  static QString KyEncrypt(const QString& sMessage, const QString& sPublicKeyN, const QString& sPublicKeyE);

  // The single application object, created on first use. After KyAppCleanup the
  // next read creates a new, uninitialised one.
  static CKyApp& KyApp();
  // Ends the core: the application object is cleaned up and destroyed.
  static void KyAppCleanup();
  // The shared constants object, created on first use.
  static const CKyAppConst& KyAppConst();

  // ----- shared routines, passed on unchanged (foundation/Utilities.h, NetUtilities.h)
  static qint32 unixTime(DateValue d, bool* ok = nullptr);
  // The money check with the mask "#,##0.00" and the whole-number check, on what
  // the user typed: read and rewritten in the user's locale.
  static bool isValidCurrency(Variant& valueIn, bool AllowBlank, const QString& fieldLabel, QString& msg);
  static bool isValidNumber(Variant& valueIn, bool AllowBlank, const QString& fieldLabel, QString& msg);
  static QString getTimeZoneName();
  // Opens the signed-in address of a destination keyword, without extra parameters.
  static void browsego(const QString& Url);
  static QString BuildURL(const QString& dest);
  static QString VbToServerDate(DateValue d);
  static DateValue ServerToVbDate(const QString& d, bool* ok = nullptr);
  static DateValue NowAtServer(bool* ok = nullptr);
  static DateValue StartOfDaylightSavings(qint16 intYear);
  static DateValue StartOfStandardTime(qint16 intYear);
  // A Boolean in a variant.
  static Variant VersionIsNewer(const QString& newVersion, bool* ok = nullptr);
  static bool VersionNeedToUpdate();
  static bool CreatePath(const QString& path);
  // A new postage-service wrapper on every call.
  static std::shared_ptr<ky::CWrapStamps> CWrapStamps();
  static QString ValueClean(const QString& val);
  static QString ValueDecimal(const QString& val);

  static void KyAppLog(const QString& msg);
  static void KyAppErr(const QString& msg);

  static void KyincNoInstances(const QString& classInstance);
  static void KydecNoInstances(const QString& classInstance);
  static ObjectRef KyObjectNew(const ObjectRef& objectInstance, const ObjectRef& newInstance);
  static ObjectRef KyObjectDelete(const ObjectRef& obj);
  static void KyAppDebugMemoryStatus();

  // Site identifiers and numbers.
  static QString STOREFRONT() { return QStringLiteral("ky_sf"); }
  static qint16 STOREFRONT_ID() { return 78; }
  static QString EBAYMOTORS() { return QStringLiteral("ebaymotors"); }
  static qint16 EBAYMOTORS_ID() { return 87; }
  static QString EBAY() { return QStringLiteral("ebay"); }
  static QString EBAY_STORE_LABEL() { return QStringLiteral("eBay Store"); }
  static qint16 EBAY_ID() { return 1; }
  static QString AMAZON() { return QStringLiteral("amazon"); }
  static qint16 AMAZON_ID() { return 2; }
  static QString YAHOO() { return QStringLiteral("yahoo"); }
  static qint16 YAHOO_ID() { return 3; }

  // ----- listing texts (app/ListingTexts.h), passed on unchanged
  // The accepted payment methods joined by strSeparator (the site plug-ins pass ", ").
  static QString GetPaymentBySiteNum(const QString& siteName, const QString& strSeparator, bool bAutopay,
                                     const QString& bListingType);
  // The category depth of the storefront site; 0 without one.
  static qint16 SFCategDepth();
  static QString GetCategoryTooltipText(const CGblSiteCatOrGrp* categ);
  // Where a small icon and its bordered square go (the core has no windows: the
  // caller applies the two rectangles to its pictures).
  static IconPlacement KyAppSizeIcon(int iLeft, int iTop);

  // Empties the set of pictures that failed to load; always false.
  static bool ClearNoImage();

  // ----- routines for the core's own modules
  // Called once per pass by long loops; it does nothing.
  static void LoopYield(int, bool) {}
  // The work of KyAppCleanup after its first log line.
  static void TerminateApp();
  // The cipher text (lowercase hexadecimal) of `text` under the public key (N, E);
  // empty for a text of 500 characters or more, and on any failure.
  static QString RSAEncrypt(const QString& text, const QString& N, const QString& E);
  // The message of a cipher text under the private key (N, D); empty for a cipher
  // text of 2048 characters or more, and on any failure.
  static QString RSADecrypt(const QString& text, const QString& N, const QString& D);
  // The text in a zero-ended single-byte buffer.
  static QString ResultText(const char* buffer, qsizetype size);
  // True when folder/name exists, is a jpeg, jpg or png file (any case) and is at
  // most 350 KiB, so that it may be sent unchanged.
  static bool IsSmallWebImage(const QString& name, const QString& folder);
  // The set of picture names that failed to load: with `clear`, empties it (false);
  // without `test`, adds the name (true) or, with `remove`, removes it (true when it
  // was there); with `test`, tells whether the name is there (and with `remove`
  // takes it out).
  static bool NoImage(const QString& name, bool test, bool clear, bool remove);
};

}  // namespace ky
