// Form descriptions: the text form of a component tree.
//
//   object MainForm: TMainForm
//     Left = 10
//     Caption = 'Kelo'#39's window'
//     Font.Style = [fsBold]
//     Items.Strings = (
//       'one'
//       'two')
//     OnActivate = FormActivate
//     object Button1: TButton
//       ...
//     end
//   end
//
// Values: integers (-5, $FF), floats (1.5, 1.5E3), True / False, identifiers
// (enumeration and identifier-table names, handler names), sets [a, b], strings
// ('it''s', #13#10, pieces joined by + or side by side), lists ( ... ), collections
// < item ... end >, binary data { hex }.
#pragma once
#include "Classes.hpp"

// Applies a description to Root (usually called from the root's constructor): sets the
// root's name and properties, creates each nested object by class name from the
// registry (owner Root, parent component the enclosing object), names it, stores it in
// Root's published field of that name, sets properties in the order they are written,
// binds events to Root's published methods, and finally calls Loaded once on Root and
// on every component read, in reading order. csLoading and csReading are set on each of
// them while reading.
// A faulty description throws EReadError (its message starts "Line n: "); the
// components made so far are freed again and Root's fields cleared.
void ReadForm(TComponent* Root, const AnsiString& Text);

// Writes Root and the components it owns: each component's stored properties in table
// order, then the components placed in it. Components without a parent component are
// written inside the root.
AnsiString WriteForm(TComponent* Root);
