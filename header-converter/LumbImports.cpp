// The import section: the routines of NAME.~$$ bound implicitly
// ("external") or explicitly (procedure variables filled by a loader).
#include "LumbPars.h"

#include "LumbParsShared.h"

namespace lumbrik {

using namespace detail;

// ===========================================================================
// Import sections

// Implicit style: each routine of the names file bound with "external".
void LumbEngine::WriteImplicitImports() {
  NamesFile.Reset(WorkingFile(NamesExt));
  Output.WriteLn();
  Output.WriteLn("implementation");
  Output.WriteLn();
  while (!NamesFile.Eof()) {
    NamesFile.ReadLn(CurLine);
    if (!CurLine.Empty()) Output.WriteLn(CurLine.Str() + "; external '" + UnitName.Str() + ".DLL';");
  }
  Output.WriteLn();
}

// Explicit style: the flag, the exit procedure and the loader up to where
// the procedure variables are filled.
void LumbEngine::WriteLoaderHead() {
  static constexpr std::string_view head[] = {
      "",
      "var",
      "  DLLLoaded: Boolean { is DLL (dynamically) loaded already? }",
      "    {$IFDEF WIN32} = False; {$ENDIF}",
      "",
      "implementation",
      "",
      "var",
      "  SaveExit: pointer;",
      "  DLLHandle: THandle;",
      "{$IFNDEF MSDOS}",
      "  ErrorMode: Integer;",
      "{$ENDIF}",
      "",
      "  procedure NewExit; far;",
      "  begin",
      "    ExitProc := SaveExit;",
      "    FreeLibrary(DLLHandle)",
      "  end {NewExit};",
      "",
      "procedure LoadDLL;",
      "begin",
      "  if DLLLoaded then Exit;",
      "{$IFNDEF MSDOS}",
      "  ErrorMode := SetErrorMode($8000{SEM_NoOpenFileErrorBox});",
      "{$ENDIF}",
  };
  for (std::string_view line : head) Output.WriteLn(line);
  Output.WriteLn("  DLLHandle := LoadLibrary('" + UnitName.Str() + ".DLL');");
  Output.WriteLn("  if DLLHandle >= 32 then");
  Output.WriteLn("  begin");
  Output.WriteLn("    DLLLoaded := True;");
  Output.WriteLn("    SaveExit := ExitProc;");
  Output.WriteLn("    ExitProc := @NewExit;");
}

// Explicit style: a loader that fills every procedure variable through
// GetProcAddress, run by the unit's initialisation.
void LumbEngine::WriteExplicitImports() {
  WriteLoaderHead();
  NamesFile.Reset(WorkingFile(NamesExt));
  while (!NamesFile.Eof()) {
    NamesFile.ReadLn(CurLine);
    if (CurLine.Empty()) continue;
    const std::string name = CurLine.Str();
    Output.WriteLn("    @" + name + " := GetProcAddress(DLLHandle,'" + name + "');");
    Output.WriteLn("  {$IFDEF WIN32}");
    Output.WriteLn("    Assert(@" + name + " <> nil);");
    Output.WriteLn("  {$ENDIF}");
  }
  Output.WriteLn("  end");
  Output.WriteLn("  else");
  Output.WriteLn("  begin");
  Output.WriteLn("    DLLLoaded := False;");
  Output.WriteLn("    { Error: " + UnitName.Str() + ".DLL could not be loaded !! }");
  Output.WriteLn("  end;");
  Output.WriteLn("{$IFNDEF MSDOS}");
  Output.WriteLn("  SetErrorMode(ErrorMode)");
  Output.WriteLn("{$ENDIF}");
  Output.WriteLn("end {LoadDLL};");
  Output.WriteLn();
  Output.WriteLn("begin");
  Output.WriteLn("  LoadDLL;");
}

}  // namespace lumbrik
