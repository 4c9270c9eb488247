// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class EndItemsContainer;
struct CharSet;

// Keeps the end items' Start right when the character at `pos` (1-based, in the body as the
// filter was given it) is removed from the body. The filter reports removed characters last
// to first, so an earlier report never changes what a later one compares with.
//
// Lone numbers count their Start in the body; bracketed groups count theirs in the text that
// still holds the lone numbers. The pass over the lone numbers therefore carries `pos` over
// to that text, and the groups are compared with the carried position.
void ShiftEndItems(int pos, EndItemsContainer& nameEnds);

// The character filter of charset/FunnyFilter.h, keeping the end items in step: when
// adjustEnds is not null, ShiftEndItems moves its items for every removed unit, from the last
// to the first, so each reported position is valid in the text as given.
QString FilterFunnyChars(QString text, const CharSet& set, EndItemsContainer* adjustEnds);

// The body without its spaces. The end items lose their spaces too, their positions following
// the characters removed before them. Filters through a set of its own, so the live set is
// never touched.
QString RemoveAllSpaces(QString body, EndItemsContainer& nameEnds);

// Whether the character filter keeps the body, every end item and the extension after its dot
// as they are, known at a glance: the set keeps the units most names are made of alone, and
// those are all they hold (each item as long as its Length says). FilterFunnyChars with the
// end items, RemoveFunnyEnds and the extension's filter then change nothing.
bool FilterKeepsAll(const QString& body, const EndItemsContainer& nameEnds, const CharSet& set);

// FilterKeepsAll asked of a body before its end items are cut out and its case is changed,
// with the extension already split off. When the set keeps the units most names are made of
// alone and those are all the body and the extension after its dot hold, the end item scans
// cut only such units out and the case rules map each such unit to another, so FilterKeepsAll
// holds after them; the one look at the whole body spares looking at every part of it again.
// False tells nothing.
bool FilterKeepsAllBeforeCuts(const QString& body, const QString& extension, const CharSet& set);
