/*
 * Stores, loads and describes auto-delete rules and names the kinds of places. New rules, the
 * three defaults included, enter the array through AddNew, which gives each an id. The saved form
 * is a group of strings, a group of words and a closing zero, and both branches of Serialize must
 * keep the same order.
 */
#include "store/Delete.h"

#include "platform/Codepage.h"

#include <cstdio>

IMPLEMENT_SERIAL_CLASS(CDelete, 1)
IMPLEMENT_SERIAL_CLASS(CDeleteArray, 1)

CDelete::CDelete(std::string name, uint32_t reserved, int32_t days, uint32_t options, uint32_t id, bool keepMarked,
                 bool keepComments)
    : m_strName(std::move(name)), m_nReserved(reserved), m_nDays(days), m_dwOptions(options), m_nId(id),
      m_bKeepMarked(keepMarked), m_bKeepComments(keepComments)
{
}

void CDelete::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(1);
        ar.WriteString(m_strName);
        // The number of words that follow; it has to agree with them and with the list of pointers
        // in the reading branch.
        ar.WriteUInt32(6);
        ar.WriteUInt32(m_nReserved);
        ar.WriteInt32(m_nDays);
        ar.WriteUInt32(m_dwOptions);
        ar.WriteUInt32(m_nId);
        ar.WriteUInt32(m_bKeepMarked ? 1 : 0);
        ar.WriteUInt32(m_bKeepComments ? 1 : 0);
        ar.WriteUInt32(0);
        return;
    }
    std::string* strings[] = {&m_strName};
    ReadStringGroup(ar, strings);
    uint32_t days = 0, keepMarked = 0, keepComments = 0;
    // The signed day count and the two flags pass through plain words and are converted
    // afterwards.
    uint32_t* words[] = {&m_nReserved, &days, &m_dwOptions, &m_nId, &keepMarked, &keepComments};
    ReadWordGroup(ar, words);
    m_nDays = static_cast<int32_t>(days);
    m_bKeepMarked = keepMarked != 0;
    m_bKeepComments = keepComments != 0;
    // Consumes the closing zero, so that the next object is read from its own start.
    ar.ReadUInt32();
}

std::string CDelete::GetDescription() const
{
    char days[32];
    std::snprintf(days, sizeof days, "%d", m_nDays);
    std::string text = Utf8ToCp932(std::string(days) + "日後、");
    text += Utf8ToCp932((m_dwOptions & DELETE_DIRECTLY) ? "削除" : "ごみ箱に移動");
    // Fourteen days, options 0 and marked entries kept give "14日後、ごみ箱に移動 (マーク以外)". Keeping
    // comments has no effect unless marked entries are kept.
    if (m_bKeepMarked)
        text += Utf8ToCp932(m_bKeepComments ? " (マークとそのコメント以外)" : " (マーク以外)");
    return text;
}

uint32_t CDeleteArray::AddNew(const std::string& name, uint32_t reserved, int32_t days, uint32_t options,
                              bool keepMarked, bool keepComments)
{
    const uint32_t id = NewId();
    Add(std::make_unique<CDelete>(name, reserved, days, options, id, keepMarked, keepComments));
    return id;
}

void CDeleteArray::AddDefaultRules()
{
    // Adds without looking for existing rules, so a second call would append the three again under
    // new ids.
    AddNew(Utf8ToCp932("14日後削除"), 0, 14, 0, false, false);
    AddNew(Utf8ToCp932("30日後削除"), 1, 30, 0, false, false);
    AddNew(Utf8ToCp932("90日後削除"), 2, 90, 0, false, false);
}

std::string AutoDeleteKindName(int index)
{
    static const char* const names[AUTO_DELETE_KIND_COUNT] = {
        "ﾎｰﾑﾊﾟｰﾃｨｰ", "ﾊﾟﾃｨｵ", "電子会議ﾌｫﾙﾀﾞ", "ﾗｲﾌﾞﾗﾘ ﾌｫﾙﾀﾞ", "お知らせ", "掲示板(ﾌｫｰﾗﾑ)",
        "電子会議(ﾊﾟﾃｨｵ以外)", "ﾗｲﾌﾞﾗﾘ", "電子会議(ﾊﾟﾃｨｵ)", "受信ﾒｰﾙ", "送信ﾒｰﾙ",
        "利用料金明細(過去3ヶ月)", "今週のお知らせ", "ﾒｰﾙ ﾌｫﾙﾀﾞ", "ﾒｰﾙ送信簿", "ｸﾘｯﾋﾟﾝｸﾞ ﾌｫﾙﾀﾞ",
        "掲示板", "未知の場所", "特定ID宛ﾒｰﾙ送信", "ﾌｫｰﾗﾑ ﾒｲﾝ ﾌｫﾙﾀﾞ", "KAVEX SERVE", "保守情報",
        "保守用ﾒｯｾｰｼﾞ ﾌｫﾙﾀﾞ"};
    // Tested before the lookup, since the index goes straight into the table; the order of the
    // names is therefore part of their meaning.
    if (index < 0 || index >= AUTO_DELETE_KIND_COUNT)
        return {};
    return Utf8ToCp932(names[index]);
}
