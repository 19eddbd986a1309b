/*
 * Translates between the region numbers stored in a listing and the positions of the region list
 * shown to the user. One constant table serves both directions: a position indexes it directly,
 * and a number is found by a linear search. Positions are not stored, so only the numbers must
 * stay stable.
 */
#include "EbayRegionTable.h"

#include <iterator>

namespace ky {

namespace {

// The first two rows must stay in place, because the panel treats position 0 as no choice and
// positions from 1 up as a region. The numbers run from -1 to 60 without a duplicate.
const EbayRegionTable::Entry kRegions[] = {
    {"Choose the region nearest to you", -1},
    {"Do not list regionally", 0},
    {"AZ-Phoenix", 39},
    {"CA-Los Angeles", 1},
    {"CA-Oakland", 57},
    {"CA-Orange County", 58},
    {"CA-Sacramento", 45},
    {"CA-San Diego", 48},
    {"CA-San Francisco", 49},
    {"CA-San Jose", 60},
    {"CO-Denver", 16},
    {"CT-Hartford", 20},
    {"DC-Washington", 4},
    {"FL-Jacksonville", 24},
    {"FL-Miami", 29},
    {"FL-Orlando", 37},
    {"FL-Tampa-St. Petersburg", 52},
    {"FL-West Palm Beach", 53},
    {"GA-Atlanta", 2},
    {"HI-Honolulu", 21},
    {"ID-Billings-Boise", 5},
    {"IL-Chicago", 10},
    {"IN-Indianapolis", 23},
    {"KS-Kansas City", 25},
    {"KY-Louisville", 27},
    {"LA-New Orleans", 33},
    {"MA-Boston", 7},
    {"MD-Baltimore", 56},
    {"MI-Detroit", 17},
    {"MI-Grand Rapids", 18},
    {"MN-Minneapolis-St. Paul", 31},
    {"MO-St. Louis", 51},
    {"NC-Charlotte", 9},
    {"NC-Greensboro", 19},
    {"NC-Raleigh-Durham", 43},
    {"NM-Albuquerque-Santa Fe", 55},
    {"NV-Las Vegas", 26},
    {"NY-Albany", 54},
    {"NY-Buffalo", 8},
    {"NY-New York", 34},
    {"NY-Rochester", 44},
    {"OH-Cincinnati", 11},
    {"OH-Cleveland", 12},
    {"OH-Columbus", 13},
    {"OH-Dayton-Springfield", 15},
    {"OK-Oklahoma City", 36},
    {"OR-Portland", 41},
    {"PA-Philadelphia", 38},
    {"PA-Pittsburgh", 40},
    {"RI-Providence", 42},
    {"SD-Bismarck-Pierre", 6},
    {"TN-Memphis", 28},
    {"TN-Nashville", 32},
    {"TX-Austin", 3},
    {"TX-Dallas-Fort Worth", 14},
    {"TX-Houston", 22},
    {"TX-San Antonio", 47},
    {"UT-Salt Lake City", 46},
    {"VA-Norfolk-Virginia Beach", 35},
    {"VA-Richmond", 59},
    {"WA-Seattle-Tacoma", 50},
    {"WI-Milwaukee", 30},
};

}  // namespace

int EbayRegionTable::count() { return static_cast<int>(std::size(kRegions)); }

// The position must lie between 0 and count() - 1; callers check it beforehand.
const EbayRegionTable::Entry& EbayRegionTable::at(int position) { return kRegions[position]; }

// For example, 16 gives position 10 (CO-Denver), 0 gives position 1, and 61 gives -1.
int EbayRegionTable::positionOfNumber(int number) {
  for (int i = 0; i < count(); ++i)
    if (kRegions[i].number == number) return i;
  return -1;
}

}  // namespace ky
