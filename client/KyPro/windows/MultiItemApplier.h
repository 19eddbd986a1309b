#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ky {

class CUsrBatchItem;
class IDatField;

// The edit of several listings at once. The editor shows a blank scratch listing;
// what the seller typed is read into its edit copy. The applier compares the two
// field by field (fields correspond by position) and carries exactly the changed
// fields over to each target listing.
//
// It is all or nothing: the changes are first tried on a copy of every target,
// and only when every copy passes its checks are they applied to the listings. A
// listing whose commit fails sets every listing back to what it was before (those
// already committed are committed again in their old form), so a batch never
// holds half an edit.
class MultiItemApplier {
 public:
  // Which editor's rules: the batch listing editor's, where the site options and
  // the item specifics typed count as changes and a new category empties the item
  // specifics held for it; or the store listing editor's, where only plain values
  // and pictures count.
  enum class Rules { Listing, Store };
  enum class Outcome {
    NothingChanged,  // nothing typed: no listing was touched
    Applied,         // every listing took the changes and was committed
    Invalid,         // some copies failed their checks: no listing changed
    NotCommitted     // a listing could not be committed: every listing set back
  };
  // Commits one listing that took the changes; false when it failed.
  using Commit = std::function<bool(CUsrBatchItem& item)>;

  // before: the scratch listing as the form was filled; edited: its edit copy.
  MultiItemApplier(CUsrBatchItem& before, CUsrBatchItem& edited, Rules rules);

  // The seller typed exactly "0" as reserve or as buy-now price: that counts as a
  // change although the blank listing holds 0 too.
  void setZeroTyped(bool reserve, bool buyNow);
  // The commit of each listing; CommitModify unless told otherwise.
  void setCommit(Commit commit) { m_commit = std::move(commit); }

  // Whether the field of the edit copy differs from the scratch field of the same
  // position; a field that cannot be compared counts as unchanged.
  bool FieldChanged(const IDatField& before, const IDatField& edited) const;
  // The positions of the changed fields.
  const std::vector<size_t>& changed() const { return m_changed; }
  // Writes every changed field into target (a copy or a listing), without checks.
  void ApplyTo(CUsrBatchItem& target) const;

  // The whole edit of targets: trial on copies, then the listings, each marked
  // "Waiting" and committed, with pending window messages run between them. With
  // release, every target is handed back at the end (the batch saves itself), and
  // also when nothing changed.
  Outcome Run(const std::vector<std::shared_ptr<CUsrBatchItem>>& targets, bool release);
  // After Invalid or NotCommitted: one line per listing concerned.
  const QString& message() const { return m_message; }

 private:
  void collect();
  bool trial(const std::vector<std::shared_ptr<CUsrBatchItem>>& targets);
  bool commitAll(const std::vector<std::shared_ptr<CUsrBatchItem>>& targets);
  void applyField(const IDatField& edited, CUsrBatchItem& target, size_t position) const;

  CUsrBatchItem& m_before;
  CUsrBatchItem& m_edited;
  Rules m_rules;
  bool m_reserveZero = false;
  bool m_buyNowZero = false;
  Commit m_commit;
  std::vector<size_t> m_changed;
  QString m_message;
};

}  // namespace ky
