#pragma once
// The small pictures the sheets' lists show: a place kind's, a reservation
// definition's mark (one of 13), and a template's.

#include <QIcon>
#include <cstdint>

QIcon PlaceKindIcon(int32_t kind);
QIcon ReserveDefinitionIcon(int32_t icon);
QIcon TemplateIcon();
