// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The four clean-up rewrites. Each works on whatever text it is given; which part of a name
// that is, and when, is the pipeline's business. A text handed over as a temporary is
// rewritten in its own buffer; one that is still in use elsewhere is copied only when the
// rule changes it.

// Every "_" becomes " ".
QString UnderscoresToSpaces(const QString& text);
QString UnderscoresToSpaces(QString&& text);
// Every run of two or more "_" becomes one "_".
QString CollapseUnderscores(const QString& text);
QString CollapseUnderscores(QString&& text);
// Every run of two or more " " becomes one " "; a leading or trailing run stays as one space.
QString CollapseSpaces(const QString& text);
QString CollapseSpaces(QString&& text);
// "[" and "{" become "(", "]" and "}" become ")", each where it stands, paired or not.
QString ChangeBrackets(const QString& text);
QString ChangeBrackets(QString&& text);

// The same four on a text where it stands, for the name pipeline, which carries one text
// through all its steps: a text nothing else shares is rewritten in its own buffer, a shared
// one is copied only when the rule changes it.
void UnderscoresToSpacesInPlace(QString& text);
void CollapseUnderscoresInPlace(QString& text);
void CollapseSpacesInPlace(QString& text);
void ChangeBracketsInPlace(QString& text);
