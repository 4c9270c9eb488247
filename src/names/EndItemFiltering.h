#pragma once

class EndItemsContainer;

// Keeps the end items' Start right when the character at `pos` (1-based, in the body as the
// filter was given it) is removed from the body. The filter reports removed characters last
// to first, so an earlier report never changes what a later one compares with.
//
// Lone numbers count their Start in the body; bracketed groups count theirs in the text that
// still holds the lone numbers. The pass over the lone numbers therefore carries `pos` over
// to that text, and the groups are compared with the carried position.
void ShiftEndItems(int pos, EndItemsContainer& nameEnds);
