#pragma once

namespace ky {

// The fixed country list of an eBay listing's item location. The country id (the
// dictionary's "countryid") is the position plus 1: 1 to 3 the United States,
// Canada and the United Kingdom, then the rest alphabetically, and three late
// additions at the end.
class EbayCountryTable {
 public:
  static int count();
  static const char* nameAt(int position);
};

}  // namespace ky
