#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ky::fake {

// One object of a group map that the fake service serves (setGroupMap).
struct FakeGroupObject {
  QString name;          // as the service names it ("/" between folder names)
  qint64 timestamp = 0;  // the service's time of the object
  QByteArray content;    // served by GET at the object's address
  // The checksum announced in the map; by default the content's size.
  QString checksum;
  bool withoutChecksum = false;
  // The object's address as the map gives it: empty for the service's own address
  // (relative to the map's BaseURL); an absolute address is given as it is.
  QString url;
  bool inline_ = false;  // no url at all: the element itself is the object
  // For an inline object: the element's children as XML text (the preference
  // objects carry their values so).
  QByteArray inner;
  // Further attributes of the object's element, as XML text (` width="10"`).
  QByteArray extraAttributes;
  // The attribute that carries the name (a misspelt one makes an entry the client
  // cannot use).
  QByteArray nameAttribute = "name";
};

// A map the fake service answers for one group: its object list element (the tag),
// the map's time stamp, the objects, and how the answer is to be broken.
struct FakeGroup {
  QString tag;  // e.g. "Sites"
  QString itemTag = QStringLiteral("File");  // the element of one object
  qint64 timestamp = 0;
  QList<FakeGroupObject> objects;
  bool withoutTimestamp = false;  // GroupMapResp without `timestamp`
  bool withoutMap = false;        // GroupMapResp without its map element
};

// A delete or an update of a GroupActionReq as the service received it.
struct FakeGroupAction {
  QString group;
  QString action;  // "Delete" or "Update"
  QString name;
  QString timestamp;
  QByteArray file;  // the file part an update refers to (KyClientRequestFile)
  QByteArray body;  // the update's content as XML text (its children)
  bool hasFile = false;
};

}  // namespace ky::fake
