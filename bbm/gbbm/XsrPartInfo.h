// The partition information of the XSR and RFS volumes: the numbered
// partition settings ("Partition 1 ID", "Partition 1 Attribute", "Partition 1
// Start", "Partition 1 Length", then 2, 3, ... up to 31) read from partition 1
// upward until the first setting the job does not have, and the partition
// table built from them (XsrPartEntry, written by XsrPartInfoPageBuild).
#pragma once

#include "FlashProgAPI.h"
#include "bbm/gbbm/GbbmPages.h"

class XsrPartInfo {
public:
    // How many entries the table gets from the partitions read.
    enum CountRule {
        COUNT_NONZERO_STARTS = 0,  // 1 + the partitions read that start above 0
        COUNT_READ = 1,            // the partitions read
    };

    XsrPartInfo();

    // Reads the settings of partitions 1, 2, ... in their order (ID,
    // attribute, start, length) until one is absent; the partition it belongs
    // to is not counted. Unless all 31 were read, posts the count line and the
    // line of the last partition read (zeros when there is none). With
    // debugEach every complete partition also gets a debug line. Then fixes
    // the table's entry count by `rule`, at most the partitions read.
    void Read(FlashProgAPI* api, bool debugEach, CountRule rule);

    // Partitions read whole.
    u32 ReadCountGet() const { return m_read; }
    // Entries of the table and of the partition page.
    u32 PartitionNumGet() const { return m_partition_num; }

    // Entries 0 .. PartitionNumGet() - 1 into table (room for kXsrPartMax):
    // format 0 keeps starts and lengths as read (blocks), any other value
    // divides them by blockBytes (byte counts to blocks, remainder dropped).
    // Answers the entry count.
    u32 TableBuild(XsrPartEntry* table, u32 format, u64 blockBytes) const;

    // As read (entries of an interrupted partition hold what was read of it).
    u32 m_id[kXsrPartMax];
    u32 m_attribute[kXsrPartMax];
    u32 m_start[kXsrPartMax];
    u32 m_length[kXsrPartMax];

private:
    u32 m_read;
    u8 m_partition_num;
};
