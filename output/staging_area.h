// The files a run writes beside its destination, staged until the run
// commits them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flatfile/image_objects.h"
#include "foundation/file.h"

namespace gtrx {

// The new flat file, its object definition file and the run's images,
// written where no one else can reach them and put in place of the old
// output only by commit().
//
// They are written into a staging directory beside the destination,
// destination + ".gtrx-" + six letters or digits, made for this user alone
// (mode 0700), so nothing another user plants there is written through. An
// image also takes its final name in the destination's directory at once,
// as an empty file made for it alone, so that no other file or run takes
// the name meanwhile. The object holds a lock on the staging directory while
// it lives, which tells a later run that the directory is not a dead run's.
//
// commit() replaces the old output in four steps:
//  1. every staged byte is on the disk (the flat file and the object
//     definition file were synced as they were closed, the images are
//     synced all at once with the file system);
//  2. a commit note naming the old output's images is written into the
//     staging directory (under another name, synced, then renamed): from
//     here on the new output is the output;
//  3. the images, the object definition file and the flat file are renamed
//     into place, and the destination's directory synced;
//  4. the old output's images that the new one does not use are removed,
//     then the note and the staging directory.
// A kill before step 2 leaves the old output as it was; a kill after it
// leaves the note, and the next run of the same destination completes steps
// 3 and 4 before anything else (RecoverStale). Without a commit, the staged
// files and the images' names go when the object does, or, after a kill, at
// the next run of the destination.
class StagingArea {
  public:
    // Makes the staging directory for destination, whose object definition
    // file is objectDefinitions (beside it). Raises FileOpen with the
    // system's reason and the destination path when it cannot be made or
    // when the destination is a directory.
    StagingArea(std::string destination, const std::string& objectDefinitions);
    ~StagingArea();
    StagingArea(const StagingArea&) = delete;
    StagingArea& operator=(const StagingArea&) = delete;

    const std::string& destination() const { return destination_; }

    // The staged flat file and object definition file, new and open for
    // writing; errors name the destination's files. Raise FileOpen, also
    // when a directory stands in the object definition file's place.
    File createFlatFile();
    File createObjectDefinitionFile();

    // A new image file, named in the destination's directory and written in
    // the staging directory; committed with the output once kept. Null when
    // no name can be had.
    std::unique_ptr<NewImageFile> createImage();

    // Puts the staged files in place of the old output (see above). Raises
    // FileWrite with the system's reason and the file it concerns; before
    // step 2 the old output then stays, after it the next run completes the
    // commit.
    void commit();

    // Completes the commits and removes the staging directories (and the
    // temporary files of earlier versions) that runs of destination which
    // died left behind; those a living run holds locked stay. Failures are
    // ignored.
    static void RecoverStale(const std::string& destination, const std::string& objectDefinitions);

  private:
    class StagedImage;

    File create(const std::string& name, const std::string& shownPath);
    void keepImage(const std::string& name) { images_.push_back(name); }
    // The images of the old object definition file that the new output
    // does not use.
    std::vector<std::string> supersededImages() const;
    void writeNote(const std::vector<std::string>& superseded);

    std::string destination_;
    std::string directory_;  // of the destination, with its "/"; empty: the current one
    std::string destinationName_;
    std::string objectDefinitionsName_;
    std::string stagingName_;
    int directoryFd_ = -1;
    int stagingFd_ = -1;               // locked while the object lives
    std::vector<std::string> images_;  // kept, by name
    bool objectDefinitionsStaged_ = false;
    bool committed_ = false;
};

}  // namespace gtrx
