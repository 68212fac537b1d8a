#pragma once
// The pictures of the shared image lists: places by their kind, entries by
// their picture number (CItemArray::GetIconIndex), the reservation marks and
// the overlays. Each is an icon-theme name drawn by ThemeIcon.

#include <QIcon>
#include <cstdint>

QIcon PlaceKindIcon(int32_t kind);
// Folders and the like have an open picture of their own.
QIcon PlaceKindIcon(int32_t kind, bool expanded);
// The subject tree's pictures, 0 to 38; the place picture for any other.
QIcon ItemImageIcon(int index);
QIcon ReserveDefinitionIcon(int32_t icon);
QIcon TemplateIcon();
// The overlays of the trees: the place tree's 1 and 2, the subject tree's 1
// to 4; none for 0.
QIcon PlaceOverlayIcon(const QIcon& base, int overlay);
QIcon ItemOverlayIcon(const QIcon& base, int overlay);
