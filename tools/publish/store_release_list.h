// The publisher's memory of the releases in a chunk store: "store/releases/<version>.txt" lists
// the digests of the files that release has indexes for, one digest text a line, sorted, each
// once. Written with the release, before its manifest; --prune reads them to know what the
// releases it keeps still need (tools/publish/store_prune.h). No launcher ever reads them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kStoreReleasesFolder[] = "releases";
inline constexpr char kStoreReleaseSuffix[] = ".txt";

// "releases/<version>.txt", below the store.
std::string StoreReleaseListPath(int64_t version);

// The version a list's file name stands for: decimal digits without a leading zero (0 alone
// aside), at most 10 of them, then ".txt". False for every other name.
bool ParseStoreReleaseListName(std::string_view name, int64_t* version);

// The list's text for these digests, sorted and without repeats.
std::string StoreReleaseListText(std::vector<std::string> digests);

// False when a line is not a digest text or a line end is missing; *digests is then untouched.
bool ParseStoreReleaseList(std::string_view text, std::vector<std::string>* digests);
