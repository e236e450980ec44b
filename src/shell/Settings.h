#pragma once

#include <cstdint>
#include <string>

#include "shell/TrendBands.h"
#include "shell/UserTextMarks.h"

namespace tessel {

// The serial block of the settings file. Only Port is used: the meter always runs at 9600 8N1.
struct TCommOption {
  std::int32_t Port = 1;
  std::int32_t BaudRate = 9600;
  std::string Parity = "None";
  std::string ByteSize = "_8";
  std::string StopBit = "_1";
};

// Units, scale and other meter settings, filled from the database.
struct TMeterSetting {
  std::string Unit;
  std::string Com;
  float UnitScale = 0;
  std::string DefaultUnit;
  std::string DefaultMeterType;
  std::string DefaultDll;
  std::int32_t DefaultHighValue = 0;
  std::int32_t DefaultLowValue = 0;
  std::int32_t DefaultHypoValue = 0;
};

// [HL7]: the EHR's receiver of results over HL7 v2 (MLLP), none while Host is empty. Files by
// path only: a key or password is never kept in the settings file.
struct THl7Option {
  std::string Host;
  std::int32_t Port = 0;
  std::string SendingFacility;       // MSH-4
  std::string ReceivingApplication;  // MSH-5
  std::string ReceivingFacility;     // MSH-6
  std::string ProcessingID = "P";    // MSH-11
  std::string AcceptAck;             // MSH-15: empty for HL7's original acknowledgement mode
  std::string ApplicationAck;        // MSH-16
  std::string CAFile;                // the authority the receiver's TLS certificate is checked by
  std::string CertFile;              // this workstation's certificate, when the receiver asks
  std::string KeyFile;               // its key, readable by its owner only
  std::int32_t AckTimeoutSeconds = 30;
};

// The EHR's FHIR server. No secret is kept here: keys and tokens are files named by path.
struct TFhirOption {
  std::string BaseURL;   // the server's base, "https://ehr.example.org/fhir"
  std::string Auth;      // "smart" (SMART Backend Services), "mtls" or "token"; "" for none
  std::string ClientID;  // smart: the client's registered ID, iss and sub of its assertion
  std::string TokenURL;  // smart: "" to discover it at .well-known/smart-configuration
  std::string KeyFile;   // smart: the assertion's signing key (EC P-384 or RSA), owner-only
  std::string KeyID;     // smart: the kid the server knows the key's public half by
  std::string Scope;     // smart: the scopes asked for
  std::string CertFile;  // mtls: this workstation's certificate; its key is KeyFile
  std::string CAFile;  // the authority the server's certificate is checked by, "" for the system's
  std::string TokenFile;  // token: a file holding the bearer token, owner-only
  std::int32_t TimeoutSeconds = 30;
};

// How a wristband's or card's code gives the patient's identifier (ScannedCode).
struct TScanOption {
  std::string Prefix;      // what every patient code begins with, cut off
  std::string Suffix;      // what it ends with, cut off
  std::string Pattern;     // a regular expression the rest must match; its first group is kept
  std::string CheckDigit;  // "", "luhn" or "mod11-2"
};

struct TGlobalOption {
  TESSEL_USER_TEXTS(TesselHB)

  // Shown in the user's language while APP.INI names no title of its own.
  static constexpr const char* kDefaultTitle = USER_TEXT("VEXA Diabetes Management System");

  std::string Title;
  std::string AboutTitle;
  std::string IconFile;
  std::string LogoFile;
  std::string Company;
  std::string BackgroundFile;
  std::int32_t LanguageID = 1;
  TMeterSetting MeterSetting;
  TCommOption Comm;
  TrendBands Bands;  // [BANDS]
  // The key of the database: [DATABASE] Password. Held in memory only: never written, logged or
  // shown by the program.
  std::string DatabasePassword;
  std::string ExportFolder;  // [EXPORT] Folder: where the last export went; the next starts there
  // [CLINIC] Service: the clinic store every stored row is also sent to, as a pg_service.conf
  // entry or a connection string without a password; empty for none.
  std::string ClinicService;
  // [PATIENTS] IdentifierSystem: the URI of the clinic's patient identifiers (medical record
  // numbers), as FHIR names their system.
  std::string PatientIdentifierSystem;
  THl7Option Hl7;
  TFhirOption Fhir;
  TScanOption Scan;
};

inline constexpr const char* kSettingsFileName = "APP.INI";

// Reads every key of the settings file in appDir into option, a key the file lacks from siteFile
// ("" for none), reading each file once; the meter block stays as it is. Throws
// std::runtime_error "Unable to read <path>: <reason>" when a file is there but cannot be read.
void LoadAppSettings(const std::string& appDir, TGlobalOption& option,
                     const std::string& siteFile = "");

// Writes the language number and the port back. Throws "Unable to write to <path>: <reason>".
void SaveAppSettings(const std::string& appDir, const TGlobalOption& option);
// Writes the export folder back, and nothing else. Throws as SaveAppSettings.
void SaveExportFolder(const std::string& appDir, const std::string& folder);

}  // namespace tessel
