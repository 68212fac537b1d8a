/*
 * Turns calls on the maintenance records into messages to the main window and reads the answers
 * back out of the LRESULT. Entries travel as raw pointers whose ownership passes with the message;
 * an entry that comes back from a find stays the document's.
 */
#include "patrol/MaintenanceRecords.h"

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "store/TextUtil.h"

#include <string>
#include <vector>

namespace {

std::string CutToField(std::string_view text, size_t max)
{
    // The copy supplies the terminating zero that a string_view may lack. The buffer has one byte
    // more than the field, so an ID cut to 8 bytes uses 9.
    const std::string source(text);
    std::vector<char> buf(max + 1);
    const size_t n = SafeStrCopyN(buf.data(), source.c_str(), buf.size());
    return std::string(buf.data(), n);
}

}  // namespace

int32_t CMaintenanceRecordMessages::UpdateRecord(const char* key, std::unique_ptr<MaintenanceEntry> applicant)
{
    // The receiver owns the entry as soon as the message is handled, whatever it
    // answers (with no document open the main window frees it).
    return static_cast<int32_t>(m_send(WM_KAV_RECORDUPDATE, PackW<WM_KAV_RECORDUPDATE>({key}),
                                       PackL<WM_KAV_RECORDUPDATE>({applicant.release()})));
}

void CMaintenanceRecordMessages::AddRecordEntry(const char* key, std::unique_ptr<MaintenanceEntry> entry)
{
    // release() gives the entry up before the send, so the receiver must free it in every case.
    m_send(WM_KAV_RECORDADD, PackW<WM_KAV_RECORDADD>({key}), PackL<WM_KAV_RECORDADD>({entry.release()}));
}

const MaintenanceEntry* CMaintenanceRecordMessages::FindRecordEntry(const char* key, int32_t* pos, int32_t value)
{
    // Both find messages take the same arguments, hence the one packing for the two; only the
    // message number tells them apart.
    const uint32_t message = value == 2 ? WM_KAV_RECORDFIND2 : WM_KAV_RECORDFIND1;
    return reinterpret_cast<const MaintenanceEntry*>(
        m_send(message, PackW<WM_KAV_RECORDFIND1>({key}), PackL<WM_KAV_RECORDFIND1>({pos})));
}

std::unique_ptr<MaintenanceEntry> MakeMaintenanceEntry(int32_t value, std::string_view id, std::string_view name,
                                                       FileTime time)
{
    auto entry = std::make_unique<MaintenanceEntry>();
    entry->m_nValue = value;
    entry->m_szID = CutToField(id, MAINT_ID_MAX);
    entry->m_szName = CutToField(name, MAINT_NAME_MAX);
    entry->m_ftTime = time;
    return entry;
}

CMaintenanceRecordMessages MainWindowRecords()
{
    // The main window is looked up at each send, not when the object is made.
    return CMaintenanceRecordMessages(
        [](uint32_t message, WPARAM wParam, LPARAM lParam) { return GetApp().SendToMainWnd(message, wParam, lParam); });
}
