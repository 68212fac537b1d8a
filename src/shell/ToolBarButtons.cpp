/*
 * Holds the table of toolbar buttons and the predefined toolbars, and converts button lists to and
 * from bytes. A button is known by its command id in the predefined lists but by its index in
 * kButtons everywhere else, with kToolBarSeparator standing for a gap; FindToolBarButton leads
 * from the id to the index and GetToolBarButton from the index to the entry. The byte form stores
 * these same indexes, so it depends on the order of the table.
 */
#include "shell/ToolBarButtons.h"

#include <array>

namespace {

constexpr auto S = ButtonImageSource::Standard;
constexpr auto H = ButtonImageSource::History;
constexpr auto O = ButtonImageSource::Own;

// These counts set where the history and own images begin in the strip, so they have to match the
// number of images put before them.
constexpr int kStandardImages = 15;
constexpr int kHistoryImages = 12;

// An entry's position is its identity in packed lists. Moving or inserting entries would make
// bytes packed earlier name other buttons.
constexpr std::array<ToolBarButton, kToolBarButtonCount> kButtons{{
    {32783, S, 7}, {57603, S, 8}, {32768, O, 0}, {32789, O, 1}, {57607, S, 14}, {32790, O, 2}, {32884, O, 3},
    {32795, O, 4}, {33022, O, 5}, {33023, O, 6}, {165, O, 7}, {32875, O, 8}, {32876, O, 9}, {32880, O, 10},
    {32881, O, 11}, {32882, O, 12}, {32796, O, 13}, {32791, O, 14}, {32831, O, 15}, {32833, O, 16}, {32923, O, 17},
    {32846, O, 18}, {32781, O, 19}, {32842, O, 20}, {57669, S, 11}, {57635, S, 0}, {57634, S, 1}, {57637, S, 2},
    {32825, O, 21}, {57643, S, 3}, {57644, S, 4}, {57636, S, 12}, {32982, O, 22}, {57640, O, 23}, {32996, O, 24},
    {32995, O, 25}, {32998, O, 26}, {32997, O, 27}, {32999, O, 28}, {32829, S, 10}, {32926, O, 29}, {32938, O, 30},
    {32945, O, 31}, {32921, O, 32}, {32920, O, 33}, {144, O, 34}, {32909, O, 35}, {32908, H, 8}, {32962, O, 36},
    {32841, H, 11}, {32956, O, 37}, {32771, S, 5}, {32864, O, 38}, {32940, O, 39}, {32843, O, 40}, {32947, O, 41},
    {32946, O, 42}, {152, O, 43}, {32823, O, 44}, {32822, O, 45}, {32824, O, 46}, {32886, O, 47}, {32922, O, 48},
    {32888, O, 49}, {32887, O, 50}, {33011, O, 51}, {145, O, 52}, {32942, O, 53}, {32941, O, 54}, {150, O, 55},
    {33021, O, 56}, {32835, O, 57}, {32840, O, 58}, {32838, O, 59}, {32872, O, 60}, {32785, O, 61}, {32786, O, 62},
    {32988, O, 63}, {32883, O, 64}, {32915, O, 65}, {32844, O, 66}, {32977, O, 67}, {32890, H, 7}, {32994, O, 68},
    {32892, H, 4}, {32893, O, 69}, {32894, O, 70}, {32891, H, 6}, {32897, O, 71}, {32898, O, 72}, {32952, O, 73},
    {32896, O, 74}, {32950, O, 75}, {32951, O, 76}, {32895, O, 77}, {32899, O, 78}, {32927, O, 79}, {32912, O, 80},
    {32936, O, 81}, {32914, O, 82}, {32913, O, 83}, {151, O, 84}, {36890, O, 85}, {36903, O, 86}, {36895, O, 87}
}};

// The predefined toolbars by command id, 0 for a separator: easier to check
// against the buttons than table indexes.
struct PredefinedByIds {
    const char* title;
    bool shown;
    std::vector<uint32_t> ids;
};

const std::vector<PredefinedByIds>& PredefinedIds()
{
    // Each id other than 0 must occur in kButtons, because the lookup in PredefinedToolBars takes
    // the result as it comes, even the -1 for an unknown id.
    static const std::vector<PredefinedByIds> bars = {
    {"ﾍﾞｰｼｯｸ", true,
     {
      144, 0, 57635, 57634, 57637, 0, 32829, 32996, 0, 165, 0, 32831, 32884, 32795, 0, 32796, 33022,
      0, 33021, 32835, 32840, 0, 32872, 32785, 0, 32786, 32988, 32883, 0, 32846, 32781, 32842}},
    {"ｽﾀﾝﾀﾞｰﾄﾞ", false,
     {
      32783, 0, 32768, 57607, 0, 32790, 32884, 32795, 0, 165, 0, 32875, 32876, 32880, 32881, 32882,
      0, 32796, 32791, 0, 32831, 32833, 0, 32923, 32846, 32781, 32842}},
    {"編集", false,
     {
      57635, 57634, 57637, 32825, 0, 57643, 57644, 0, 57636, 32982, 57640, 0, 32996, 32995, 32998,
      32997, 0, 32829, 32938}},
    {"ﾌﾞﾗｳｻﾞ", false,
     {
      32921, 32920, 0, 144, 0, 32909, 32962, 0, 32841, 32956, 32771, 0, 32940, 32843, 0, 32947,
      32946, 0, 152}},
    {"移動", false,
     {
      32823, 32822, 32824, 0, 32888, 32887, 145, 0, 32942, 32941, 0, 150}},
    {"挿入", false,
     {
      33021, 32835, 32840, 0, 32872, 32785, 0, 32786, 32988, 32883, 32915, 0, 32844, 0, 32977}},
    {"表示", false,
     {
      32890, 32994, 32892, 32893, 32894, 32891, 0, 32897, 32898, 32952, 32896, 32950, 32951, 0,
      32895, 32899, 32927}},
    {"ﾏｰｸ", false,
     {
      32912, 32936, 0, 32914, 32913, 0, 151}},
    };
    return bars;
}

}  // namespace

const ToolBarButton& GetToolBarButton(int index)
{
    // at() throws std::out_of_range for a bad index. A negative one turns into a huge size_t and
    // is caught the same way, so kToolBarSeparator must be sorted out by the caller if it is
    // negative.
    return kButtons.at(static_cast<size_t>(index));
}

int FindToolBarButton(uint32_t id)
{
    for (size_t i = 0; i < kButtons.size(); ++i)
        if (kButtons[i].id == id)
            return static_cast<int>(i);
    // No valid index is negative, so callers can tell a missing id from the button at index 0.
    return -1;
}

int ButtonStripPosition(const ToolBarButton& button)
{
    switch (button.source) {
    case ButtonImageSource::Standard: return button.index;
    case ButtonImageSource::History: return kStandardImages + button.index;
    case ButtonImageSource::Own: break;
    }
    // The strip holds 15 standard images, then 12 history images, then the own ones: standard 7
    // stays at 7, history 8 lands at 23 and own 3 at 30.
    return kStandardImages + kHistoryImages + button.index;
}

const std::vector<PredefinedToolBar>& PredefinedToolBars()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The ids 144, 0, 57635 become 45, kToolBarSeparator, 25.
    static const std::vector<PredefinedToolBar> bars = [] {
        std::vector<PredefinedToolBar> made;
        for (const PredefinedByIds& bar : PredefinedIds()) {
            PredefinedToolBar entry{bar.title, bar.shown, {}};
            for (uint32_t id : bar.ids)
                entry.buttons.push_back(id == 0 ? kToolBarSeparator : FindToolBarButton(id));
            made.push_back(std::move(entry));
        }
        return made;
    }();
    return bars;
}

std::vector<uint8_t> PackToolBarButtons(const std::vector<int>& buttons)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(buttons.size() * 2);
    for (int b : buttons) {
        // Two bytes per button, low byte first whatever the machine's own order: 258 is written as
        // 02 01, and -1 as FF FF. Values must fit in 16 bits, as higher bits are lost.
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(b));
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    return bytes;
}

std::vector<int> UnpackToolBarButtons(const std::vector<uint8_t>& bytes)
{
    std::vector<int> buttons;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Going through int16_t brings the sign back, so FF FF reads as -1 and not 65535.
        const int v = static_cast<int16_t>(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
        // Values that name no button are dropped and the rest keep their order, so the result can
        // be shorter than the input. An odd byte at the end is ignored by the loop.
        if (v == kToolBarSeparator || (v >= 0 && v < kToolBarButtonCount))
            buttons.push_back(v);
    }
    return buttons;
}
