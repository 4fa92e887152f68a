// The sample courses' descriptions and art: hole descriptions, the general
// gallery archive, the terrain palette file, object images, sky tiles,
// horizons, scorecards and the physics world files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art/shape_writer.h"
#include "courses/course_gen.h"
#include "pack/pack.h"

// A command word of the hole description for a command id: upper-case
// letters whose checksum (first letter twice plus all letters) is the id.
std::string InfWord(int id);

// The hole description of a sample hole.
std::string HoleDescriptionText(const SampleCourse &course, int hole);
// The hole of every sample course whose description lets go of its first
// tree and describes it again, after a spare record ("TREE_35") has shared
// its image: the spare keeps that image. The first hole, the one the
// pictures show, is left as it was.
inline constexpr int kTreeRedescribedHole = 2;
inline constexpr uint8_t kSpareTree = kSampleTreeFirst + 35;
// The parkland hole that stands in a ring of scenery: its pond, in sight
// from the tee, mirrors the distant hills and clouds and carries ripple
// rings; part of the ground band round the horizon is water, part the
// hole's second water surface (slot kSecondWaterSlot, "deep").
inline constexpr int kSceneryHole = kPerchedPondHole;
inline constexpr int kSecondWaterSlot = 13;
// The scenery images of the parkland course's horizon archive: group 1
// ("scen101.fsh" ...) the clouds of the higher band, group 2 ("scen201.fsh"
// ...) the hills and trees just above the horizon.
inline constexpr int kSceneryGroup1Images = 3, kSceneryGroup2Images = 4;
// The general "gallery.inf".
std::string GalleryInfText();
// The scorecard of a sample course.
std::string ScorecardText(const SampleCourse &course);
// The physics world text before enciphering (general, or a course's own).
std::string PhysWorldText(bool general);

// An 8-bit tree image with a trunk of trunkWidth pixels below a round crown.
ShapeImageSpec TreeImage(int width, int height, int trunkWidth, int seed);
// The palette of the object images (entry 255 transparent).
std::vector<uint32_t> ObjectPalette();
// Terrain palette p (1-16) as 0xAARRGGBB.
std::vector<uint32_t> TerrainPalette(int p);
// The members of the interface archive "ui.viv": the three ground effects
// and the seven flag animations.
std::vector<ArchiveMember> OverlayMembers();
// The terrain palette file: "pl01".."pl16" and the 64 x 64 terrain textures.
std::vector<uint8_t> TerrainPaletteFile();

// The 64 x 64 textures of the terrain palette file, each drawn in the
// palette's band of sixteen shades of its own index (texture t uses entries
// 16t .. 16t + 15). Texture kStripeTexture is the mown stripe the scene lays
// over the fairway.
inline constexpr int kStripeTexture = 15;
inline constexpr const char *kTerrainTextureNames[16] = {"grnA", "frwy", "rogh", "hvyr", "watr", "sand",
                                                         "path", "tbox", "frng", "dirt", "rock", "plnk",
                                                         "deep", "bush", "wood", "mown"};
// The texture each slot of a hole description takes: slots 1-15 are the
// surface codes (1 Fairway, 2 Sand, 3 Rough, 4 Heavy Rough, 5 Water, 6 Tee,
// 7 Green, 8 Bunker, 9 OB, 10 Cartpath, 11 Fringe, 12 E.S.H., 13 the
// parkland's deep water, 14 and 15 further fairways), slot 16 the stripe.
// A slot that names a texture an earlier slot took shares its image: a
// bunker is sand, the courses' E.S.H. is heavy rough.
inline constexpr const char *kSurfaceTextureNames[16] = {"frwy", "sand", "rogh", "hvyr", "watr", "tbox",
                                                         "grnA", "sand", "bush", "path", "frng", "hvyr",
                                                         "deep", "frwy", "frwy", "mown"};
