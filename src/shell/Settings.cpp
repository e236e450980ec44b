/*
 * Moves the program's options between the settings file and a TGlobalOption. Loading takes its
 * values through one IniFile, with a fallback for each key; saving opens the file anew and writes
 * back just the language, the port or the export folder. The functions share no state but the
 * file, whose path is made from appDir and kSettingsFileName.
 */
#include "shell/Settings.h"

#include "shell/IniFile.h"

namespace tessel {

// The fallbacks given here overwrite the initializers of TGlobalOption and its blocks, so a
// default that stands in both places, such as the 30 of AckTimeoutSeconds, must be changed in
// both.
void LoadAppSettings(const std::string& appDir, TGlobalOption& option,
                     const std::string& siteFile) {
  // No separator is added between folder and name: "/data/" gives "/data/APP.INI", but "/data"
  // would give "/dataAPP.INI".
  const IniFile ini(appDir + kSettingsFileName, siteFile);
  option.Title = ini.ReadString("APPEARANCE", "Title", TGlobalOption::kDefaultTitle);
  option.IconFile = ini.ReadString("APPEARANCE", "Icon", "Image\\VexaLogo.ico");
  option.LogoFile = ini.ReadString("APPEARANCE", "Logo", "Image\\VexaLogo.bmp");
  option.BackgroundFile = ini.ReadString("APPEARANCE", "Background", "Image\\MainbkGround.jpg");
  option.Company = ini.ReadString("APPEARANCE", "Company", "VEXA LABS CO., LTD");
  // AboutTitle has no key of its own: it reads the same one as Title, so the two are equal after a
  // load.
  option.AboutTitle = ini.ReadString("APPEARANCE", "Title", TGlobalOption::kDefaultTitle);
  option.LanguageID = ini.ReadInteger("LANGUAGE", "LanguageID", 1);
  option.Comm.Port = ini.ReadInteger("COMM", "Port", 1);
  option.Comm.BaudRate = ini.ReadInteger("COMM", "BaudRate", 9600);
  option.Comm.Parity = ini.ReadString("COMM", "Parity", "None");
  option.Comm.ByteSize = ini.ReadString("COMM", "ByteSize", "_8");
  option.Comm.StopBit = ini.ReadString("COMM", "StopBit", "_1");
  option.DatabasePassword = ini.ReadString("DATABASE", "Password", "Rk4Tq8Wz2Pm");
  // Starts from the default bands and replaces one analyte's limits at a time, so a malformed list
  // loses its own setting and not the others'.
  option.Bands = ReadTrendBands(ini);
  option.ExportFolder = ini.ReadString("EXPORT", "Folder", "");
  option.ClinicService = ini.ReadString("CLINIC", "Service", "");
  option.PatientIdentifierSystem =
      ini.ReadString("PATIENTS", "IdentifierSystem", "urn:tesselhb:patient-identifier");
  THl7Option& hl7 = option.Hl7;
  hl7.Host = ini.ReadString("HL7", "Host", "");
  hl7.Port = ini.ReadInteger("HL7", "Port", 0);
  hl7.SendingFacility = ini.ReadString("HL7", "SendingFacility", "");
  hl7.ReceivingApplication = ini.ReadString("HL7", "ReceivingApplication", "");
  hl7.ReceivingFacility = ini.ReadString("HL7", "ReceivingFacility", "");
  hl7.ProcessingID = ini.ReadString("HL7", "ProcessingID", "P");
  hl7.AcceptAck = ini.ReadString("HL7", "AcceptAck", "");
  hl7.ApplicationAck = ini.ReadString("HL7", "ApplicationAck", "");
  hl7.CAFile = ini.ReadString("HL7", "CAFile", "");
  hl7.CertFile = ini.ReadString("HL7", "CertFile", "");
  hl7.KeyFile = ini.ReadString("HL7", "KeyFile", "");
  hl7.AckTimeoutSeconds = ini.ReadInteger("HL7", "AckTimeoutSeconds", 30);
  TFhirOption& fhir = option.Fhir;
  fhir.BaseURL = ini.ReadString("FHIR", "BaseURL", "");
  fhir.Auth = ini.ReadString("FHIR", "Auth", "");
  fhir.ClientID = ini.ReadString("FHIR", "ClientID", "");
  fhir.TokenURL = ini.ReadString("FHIR", "TokenURL", "");
  fhir.KeyFile = ini.ReadString("FHIR", "KeyFile", "");
  fhir.KeyID = ini.ReadString("FHIR", "KeyID", "");
  fhir.Scope = ini.ReadString("FHIR", "Scope", "");
  fhir.CertFile = ini.ReadString("FHIR", "CertFile", "");
  fhir.CAFile = ini.ReadString("FHIR", "CAFile", "");
  fhir.TokenFile = ini.ReadString("FHIR", "TokenFile", "");
  fhir.TimeoutSeconds = ini.ReadInteger("FHIR", "TimeoutSeconds", 30);
  TScanOption& scan = option.Scan;
  scan.Prefix = ini.ReadString("SCAN", "Prefix", "");
  scan.Suffix = ini.ReadString("SCAN", "Suffix", "");
  scan.Pattern = ini.ReadString("SCAN", "Pattern", "");
  scan.CheckDigit = ini.ReadString("SCAN", "CheckDigit", "");
}

// No site file is given here, unlike in loading. When the first write throws, the port is not
// written either.
void SaveAppSettings(const std::string& appDir, const TGlobalOption& option) {
  IniFile ini(appDir + kSettingsFileName);
  ini.WriteInteger("LANGUAGE", "LanguageID", option.LanguageID);
  ini.WriteInteger("COMM", "Port", option.Comm.Port);
}

void SaveExportFolder(const std::string& appDir, const std::string& folder) {
  // Takes the folder alone, so a TGlobalOption in memory keeps its old ExportFolder until the
  // caller sets it or loads again.
  IniFile(appDir + kSettingsFileName).WriteString("EXPORT", "Folder", folder);
}

}  // namespace tessel
