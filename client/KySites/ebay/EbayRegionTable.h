#pragma once

#include <QString>

namespace ky {

// The fixed list of US metropolitan regions that an eBay listing's item location
// may name. The region number (the dictionary's "zip") is what is stored and sent;
// the list position is what the panel and the item location dialog hand each
// other. Position 0 is the prompt (number -1, no region chosen), position 1
// "Do not list regionally" (number 0).
class EbayRegionTable {
 public:
  struct Entry {
    const char* text;
    int number;
  };

  static int count();
  static const Entry& at(int position);
  // The first position whose region number equals `number`, or -1.
  static int positionOfNumber(int number);
};

}  // namespace ky
