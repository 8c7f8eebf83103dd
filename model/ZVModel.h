#pragma once

// Generic description model: database-neutral descriptions.
